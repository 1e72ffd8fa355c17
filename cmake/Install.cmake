# What `cmake --install` puts under the prefix on Linux besides the mirelle
# tool and its thumbnailer entry (tools/CMakeLists.txt): the tool's man page
# (made from its --help by help2man), its bash completion, the
# shared-mime-info entry for .mirl files and the licences. The Windows
# release is a zip (scripts/release.sh).
if(WIN32 OR NOT TARGET mirelle)
  return()
endif()
include(GNUInstallDirs)

# The man page needs the tool to run, so not in the sanitized or fuzz
# builds (their runtimes add reports of their own).
find_program(MIRELLE_HELP2MAN help2man)
if(MIRELLE_HELP2MAN AND NOT MIRELLE_SANITIZE AND NOT MIRELLE_FUZZ)
  set(man_page "${CMAKE_BINARY_DIR}/man/mirelle.1")
  add_custom_command(OUTPUT ${man_page}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man"
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:mirelle>
            -DHELP2MAN=${MIRELLE_HELP2MAN} -DOUTPUT=${man_page}
            -DVERSION=${PROJECT_VERSION}
            "-DNAME=inspect, export, flatten and build Mirelle (.mirl) files"
            -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS mirelle ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Man page of mirelle" VERBATIM)
  add_custom_target(mirelle_man ALL DEPENDS ${man_page})
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(NOT MIRELLE_HELP2MAN)
  message(STATUS "help2man not found: no man page (scripts/setup.sh installs it)")
endif()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/mirelle.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME mirelle)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/mirelle-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME mirelle.xml)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE
              ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt
              ${CMAKE_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mirelle)
