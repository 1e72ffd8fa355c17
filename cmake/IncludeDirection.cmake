# Tests that the include folders of the module's layers and of the tool's
# wings hold what they should: for a library compiled against VIEW, a file
# that includes LOWER (a header of itself or of something below) builds,
# and one that includes UPPER (a header of something above) does not. Each
# is an object library left out of the build, which the test builds.
function(mirelle_include_direction name view lower upper)
  set(dir "${CMAKE_BINARY_DIR}/include-direction")
  file(WRITE "${dir}/${name}_lower.cpp" "#include \"${lower}\"\n")
  file(WRITE "${dir}/${name}_upper.cpp" "#include \"${upper}\"\n")
  foreach(side lower upper)
    add_library(${name}_${side} OBJECT EXCLUDE_FROM_ALL "${dir}/${name}_${side}.cpp")
    target_include_directories(${name}_${side} PRIVATE "${view}")
    target_include_directories(${name}_${side} SYSTEM PRIVATE ${ARGN})
    target_compile_options(${name}_${side} PRIVATE ${warnings})
    add_test(NAME include_direction.${name}.${side}
             COMMAND ${CMAKE_COMMAND} --build "${CMAKE_BINARY_DIR}"
                     --target ${name}_${side})
  endforeach()
  # The one below builds, so the one above fails for its direction alone.
  set_tests_properties(include_direction.${name}.upper PROPERTIES WILL_FAIL TRUE)
  # One build of the tree at a time.
  set_tests_properties(include_direction.${name}.lower include_direction.${name}.upper
                       PROPERTIES RESOURCE_LOCK mirelle_build_tree)
endfunction()
