# Lays Debian's TinyXML source, with patches/tinyxml/parse-limits.patch
# applied, into the build tree and sets tinyxml_dir to it.
mirelle_debian_source(tinyxml tinyxml tinyxml.cpp)
mirelle_patched_source(tinyxml "${CMAKE_SOURCE_DIR}/patches/tinyxml/parse-limits.patch"
  tinyxml.h tinystr.h tinyxml.cpp tinystr.cpp tinyxmlerror.cpp tinyxmlparser.cpp)
