# mirelle_debian_source(PACKAGE FOLDER MARKER): Debian's source of PACKAGE
# at exactly the version in patches/FOLDER/debian-version, as
# scripts/setup.sh fetches it into MIRELLE_THIRD_PARTY/FOLDER. Sets
# FOLDER_source (its folder) and FOLDER_version; a missing copy, or one of
# another version or without MARKER, stops the configuration with the way
# to mend it. The configuration runs again when either changes.
function(mirelle_debian_source package folder marker)
  set(pin "${CMAKE_SOURCE_DIR}/patches/${folder}/debian-version")
  file(STRINGS "${pin}" version LIMIT_COUNT 1)
  set(source "${MIRELLE_THIRD_PARTY}/${folder}")
  set(changelog "${source}/debian/changelog")
  set(found "")
  if(EXISTS "${changelog}")
    file(STRINGS "${changelog}" found LIMIT_COUNT 1)
  endif()
  string(FIND "${found}" "${package} (${version})" at)
  if(NOT at EQUAL 0 OR NOT EXISTS "${source}/${marker}")
    message(FATAL_ERROR
      "Debian's ${package} source ${version} is needed in ${source} "
      "(found: '${found}'): run scripts/setup.sh")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${changelog}" "${pin}")
  set(${folder}_source "${source}" PARENT_SCOPE)
  set(${folder}_version "${version}" PARENT_SCOPE)
endfunction()
