# zlib and TinyXML: the system's natively; for Windows, the static mingw zlib
# and Debian's patched TinyXML source compiled here.
if(WIN32)
  find_library(MIRELLE_ZLIB NAMES libz.a REQUIRED)
  add_library(mirelle_zlib INTERFACE)
  target_link_libraries(mirelle_zlib INTERFACE "${MIRELLE_ZLIB}")

  set(tinyxml_dir "${MIRELLE_THIRD_PARTY}/tinyxml")
  if(NOT EXISTS "${tinyxml_dir}/tinyxml.cpp")
    message(FATAL_ERROR "TinyXML source missing in ${tinyxml_dir}: run scripts/setup.sh")
  endif()
  add_library(mirelle_tinyxml STATIC
    ${tinyxml_dir}/tinyxml.cpp ${tinyxml_dir}/tinystr.cpp
    ${tinyxml_dir}/tinyxmlerror.cpp ${tinyxml_dir}/tinyxmlparser.cpp)
  target_include_directories(mirelle_tinyxml SYSTEM PUBLIC ${tinyxml_dir})
  target_compile_definitions(mirelle_tinyxml PUBLIC TIXML_USE_STL)
  target_compile_options(mirelle_tinyxml PRIVATE -w)
else()
  find_package(ZLIB REQUIRED)
  add_library(mirelle_zlib INTERFACE)
  target_link_libraries(mirelle_zlib INTERFACE ZLIB::ZLIB)
  find_path(TINYXML_INCLUDE tinyxml.h REQUIRED)
  find_library(TINYXML_LIBRARY tinyxml REQUIRED)
  add_library(mirelle_tinyxml INTERFACE)
  target_include_directories(mirelle_tinyxml SYSTEM INTERFACE ${TINYXML_INCLUDE})
  target_link_libraries(mirelle_tinyxml INTERFACE ${TINYXML_LIBRARY})
  target_compile_definitions(mirelle_tinyxml INTERFACE TIXML_USE_STL)
endif()
