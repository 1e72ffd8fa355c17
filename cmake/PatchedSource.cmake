# mirelle_patched_source(FOLDER PATCH FILE...): lays the FILEs of Debian's
# source in FOLDER (found by mirelle_debian_source, which must have run)
# into the build tree, applies PATCH there, and sets FOLDER_dir to the
# copy. The pristine source stays untouched; the copy is made anew whenever
# the source, the patch or the pinned version changes, so re-running is
# always safe.
find_program(MIRELLE_PATCH patch REQUIRED)

function(mirelle_patched_source folder patch)
  set(source "${${folder}_source}")
  set(files ${ARGN})
  set(dir "${CMAKE_BINARY_DIR}/${folder}")
  set(inputs "${patch}" "${source}/debian/changelog")
  foreach(f ${files})
    list(APPEND inputs "${source}/${f}")
  endforeach()
  set(key "${${folder}_version}")
  foreach(f ${inputs})
    file(SHA256 "${f}" hash)
    string(APPEND key " ${hash}")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${inputs})

  set(stamp "${dir}/.patched")
  set(done "")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" done)
  endif()
  if(NOT done STREQUAL key)
    file(REMOVE_RECURSE "${dir}")
    foreach(f ${files})
      get_filename_component(sub "${f}" DIRECTORY)
      file(COPY "${source}/${f}" DESTINATION "${dir}/${sub}")
    endforeach()
    execute_process(
      COMMAND "${MIRELLE_PATCH}" -p1 --batch --forward --no-backup-if-mismatch
              --reject-file=- -i "${patch}"
      WORKING_DIRECTORY "${dir}"
      RESULT_VARIABLE patched OUTPUT_VARIABLE patch_output
      ERROR_VARIABLE patch_output)
    if(NOT patched EQUAL 0)
      message(FATAL_ERROR "${patch} does not apply to Debian's ${folder} "
                          "${${folder}_version}:\n${patch_output}")
    endif()
    file(WRITE "${stamp}" "${key}")
  endif()
  set(${folder}_dir "${dir}" PARENT_SCOPE)
endfunction()
