# What `cmake --install` puts under the prefix on Linux besides the mirelle
# tool and its thumbnailer entry (tools/CMakeLists.txt): the tool's man page
# and its bash completion (made from its option table by mirelle-docs,
# tools/CMakeLists.txt), the man page gzipped, the
# shared-mime-info entry for .mirl files and the licences. With
# MIRELLE_DEBIAN_PACKAGE (the release's .deb, cmake/Packaging.cmake) the
# documentation is laid out as a Debian package carries it: copyright,
# changelog.Debian.gz, changelog.gz and the lintian override. Afterwards
# the prefix's MIME database is brought up to date, or the commands that do
# it are printed. The Windows release is a zip (scripts/release.sh).
if(WIN32 OR NOT TARGET mirelle)
  return()
endif()
include(GNUInstallDirs)
# The .deb's version: the project's with Debian revision 1 (its packaging).
set(MIRELLE_DEBIAN_REVISION 1)
set(MIRELLE_DEBIAN_VERSION "${PROJECT_VERSION}-${MIRELLE_DEBIAN_REVISION}")
option(MIRELLE_DEBIAN_PACKAGE "Install the documentation as the .deb carries it" OFF)

# gzip -9n: no file name or time in the header, so the same bytes from every
# build of the same input.
find_program(MIRELLE_GZIP gzip REQUIRED)
function(mirelle_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${MIRELLE_GZIP} ${input} ${output}
    DEPENDS ${input} COMMENT "Compressing ${output}" VERBATIM)
endfunction()

mirelle_gzip(${MIRELLE_MAN_PAGE} ${MIRELLE_MAN_PAGE}.gz)
add_custom_target(mirelle_man ALL DEPENDS ${MIRELLE_MAN_PAGE}.gz)
add_dependencies(mirelle_man mirelle_docs)
install(FILES ${MIRELLE_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${MIRELLE_COMPLETION}"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/mirelle-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME mirelle.xml)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/mirelle)
if(MIRELLE_DEBIAN_PACKAGE)
  # The package's own changelog carries the package's version (with its
  # Debian revision); the project's CHANGELOG.md is the upstream changelog.
  set(debian_docs "${CMAKE_BINARY_DIR}/debian")
  file(MAKE_DIRECTORY "${debian_docs}")
  configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/changelog.Debian.in
                 ${debian_docs}/changelog.Debian @ONLY)
  mirelle_gzip(${debian_docs}/changelog.Debian ${debian_docs}/changelog.Debian.gz)
  mirelle_gzip(${CMAKE_SOURCE_DIR}/CHANGELOG.md ${debian_docs}/changelog.gz)
  add_custom_target(mirelle_debian_docs ALL DEPENDS
    ${debian_docs}/changelog.Debian.gz ${debian_docs}/changelog.gz)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/copyright
                ${debian_docs}/changelog.Debian.gz ${debian_docs}/changelog.gz
          DESTINATION ${doc_dir})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/mirelle.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME mirelle)
else()
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE
                ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt
                ${CMAKE_SOURCE_DIR}/CHANGELOG.md
          DESTINATION ${doc_dir})
endif()

# Last of the install: the MIME type and the thumbnailer under the prefix.
# A staged install (cpack, DESTDIR) leaves the database to the system that
# unpacks it (for the .deb, shared-mime-info's trigger); otherwise the
# prefix's database is updated when update-mime-database can write it, and
# what to do is printed when it cannot.
install(CODE "set(mirelle_data_dir \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  set(data "${CMAKE_INSTALL_PREFIX}/${mirelle_data_dir}")
  if(IS_ABSOLUTE "${mirelle_data_dir}")
    set(data "${mirelle_data_dir}")
  endif()
  if(CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/")
    return()
  endif()
  set(update "update-mime-database ${data}/mime")
  find_program(mirelle_update_mime update-mime-database)
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "mirelle: once installed in ${CMAKE_INSTALL_PREFIX}, register .mirl files: ${update}")
  elseif(mirelle_update_mime)
    execute_process(COMMAND "${mirelle_update_mime}" "${data}/mime"
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      message(STATUS "mirelle: registered application/x-mirelle (*.mirl): ${update}")
    else()
      message(STATUS "mirelle: could not update the MIME database; as its owner run: ${update}")
    endif()
  else()
    message(STATUS "mirelle: to register .mirl files, install shared-mime-info and run: ${update}")
  endif()
  # File managers look for thumbnailers in XDG_DATA_HOME (~/.local/share)
  # and XDG_DATA_DIRS (/usr/local/share:/usr/share when unset).
  set(home_data "$ENV{XDG_DATA_HOME}")
  if(home_data STREQUAL "")
    set(home_data "$ENV{HOME}/.local/share")
  endif()
  set(data_dirs "$ENV{XDG_DATA_DIRS}")
  if(data_dirs STREQUAL "")
    set(data_dirs "/usr/local/share:/usr/share")
  endif()
  string(REPLACE ":" ";" data_dirs "${home_data}:${data_dirs}")
  file(REAL_PATH "${data}" real_data)
  set(found OFF)
  foreach(dir IN LISTS data_dirs)
    if(EXISTS "${dir}")
      file(REAL_PATH "${dir}" dir)
    endif()
    if(dir STREQUAL real_data)
      set(found ON)
    endif()
  endforeach()
  if(found)
    message(STATUS "mirelle: file managers find the thumbnailer in ${data}/thumbnailers; it runs mirelle from the PATH, so ${CMAKE_INSTALL_PREFIX}/bin must be on it")
  else()
    message(STATUS "mirelle: for the thumbnailer, add ${data} to XDG_DATA_DIRS and ${CMAKE_INSTALL_PREFIX}/bin to PATH")
  endif()
]])
