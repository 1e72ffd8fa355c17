# The shipped Windows build gives the same bytes from the same commit in any
# folder: no link time stamps in the PE headers, and no build paths in the
# objects (only C and C++: windres knows no such option). When two maps
# match, the compiler takes the last one given.
if(WIN32)
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${MIRELLE_THIRD_PARTY}=third_party>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=src>")
  add_link_options(-Wl,--no-insert-timestamp)
endif()
