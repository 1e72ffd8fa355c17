# What `cmake --install` puts under the prefix on Linux besides the mirelle
# tool and its thumbnailer entry (tools/CMakeLists.txt): the tool's man page
# and its bash completion (made from its option table), the
# shared-mime-info entry for .mirl files and the licences. The Windows
# release is a zip (scripts/release.sh).
if(WIN32 OR NOT TARGET mirelle)
  return()
endif()
include(GNUInstallDirs)

# The man page and the bash completion are made from the tool's option
# table by mirelle-docs (tools/CMakeLists.txt).
install(FILES "${MIRELLE_MAN_PAGE}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${MIRELLE_COMPLETION}"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/mirelle-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME mirelle.xml)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE
              ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt
              ${CMAKE_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mirelle)
