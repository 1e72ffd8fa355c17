# Lays Debian's TinyXML source, with patches/tinyxml/parse-limits.patch
# applied, into the build tree and sets tinyxml_dir to it. The pristine
# source stays untouched; the copy is made anew whenever the source, the
# patch or the pinned version changes, so re-running is always safe.
set(tinyxml_patches "${CMAKE_SOURCE_DIR}/patches/tinyxml")
set(tinyxml_patch "${tinyxml_patches}/parse-limits.patch")
mirelle_debian_source(tinyxml tinyxml tinyxml.cpp)
set(tinyxml_files tinyxml.h tinystr.h tinyxml.cpp tinystr.cpp
                  tinyxmlerror.cpp tinyxmlparser.cpp)

set(tinyxml_changelog "${tinyxml_source}/debian/changelog")

find_program(MIRELLE_PATCH patch REQUIRED)
set(tinyxml_dir "${CMAKE_BINARY_DIR}/tinyxml")
set(tinyxml_inputs "${tinyxml_patch}" "${tinyxml_changelog}")
foreach(f ${tinyxml_files})
  list(APPEND tinyxml_inputs "${tinyxml_source}/${f}")
endforeach()
set(tinyxml_key "${tinyxml_version}")
foreach(f ${tinyxml_inputs})
  file(SHA256 "${f}" hash)
  string(APPEND tinyxml_key " ${hash}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tinyxml_inputs})

set(tinyxml_stamp "${tinyxml_dir}/.patched")
set(tinyxml_done "")
if(EXISTS "${tinyxml_stamp}")
  file(READ "${tinyxml_stamp}" tinyxml_done)
endif()
if(NOT tinyxml_done STREQUAL tinyxml_key)
  file(REMOVE_RECURSE "${tinyxml_dir}")
  file(MAKE_DIRECTORY "${tinyxml_dir}")
  foreach(f ${tinyxml_files})
    file(COPY "${tinyxml_source}/${f}" DESTINATION "${tinyxml_dir}")
  endforeach()
  execute_process(
    COMMAND "${MIRELLE_PATCH}" -p1 --batch --forward --no-backup-if-mismatch
            --reject-file=- -i "${tinyxml_patch}"
    WORKING_DIRECTORY "${tinyxml_dir}"
    RESULT_VARIABLE patched OUTPUT_VARIABLE patch_output
    ERROR_VARIABLE patch_output)
  if(NOT patched EQUAL 0)
    message(FATAL_ERROR "${tinyxml_patch} does not apply to Debian's TinyXML "
                        "${tinyxml_version}:\n${patch_output}")
  endif()
  file(WRITE "${tinyxml_stamp}" "${tinyxml_key}")
endif()
