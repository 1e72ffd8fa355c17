include(${CMAKE_CURRENT_LIST_DIR}/DebianSource.cmake)
# zlib: the system's natively; for Windows, Debian's source of the same
# release, compiled in as Debian builds its own x86 library
# (cmake/Zlib.cmake).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/Zlib.cmake)
else()
  find_package(ZLIB REQUIRED)
  add_library(mirelle_zlib INTERFACE)
  target_link_libraries(mirelle_zlib INTERFACE ZLIB::ZLIB)
endif()
# libdeflate, the open's fast expansion: Debian's source with our patch,
# compiled into every flavour (cmake/Libdeflate.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/PatchedSource.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Libdeflate.cmake)
# TinyXML: Debian's source (fetched by scripts/setup.sh, at exactly the
# version in patches/tinyxml/debian-version) with our parse-limits patch,
# compiled into every flavour, so that every build parses with the same code.
include(${CMAKE_CURRENT_LIST_DIR}/PatchedTinyXml.cmake)
add_library(mirelle_tinyxml STATIC
  ${tinyxml_dir}/tinyxml.cpp ${tinyxml_dir}/tinystr.cpp
  ${tinyxml_dir}/tinyxmlerror.cpp ${tinyxml_dir}/tinyxmlparser.cpp)
target_include_directories(mirelle_tinyxml SYSTEM PUBLIC ${tinyxml_dir})
target_compile_definitions(mirelle_tinyxml PUBLIC TIXML_USE_STL)
target_compile_options(mirelle_tinyxml PRIVATE -w)
# libpng: Debian's source, compiled into every flavour (cmake/Libpng.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/Libpng.cmake)
