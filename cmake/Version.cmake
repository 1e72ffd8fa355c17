# The one version of the project (project(... VERSION ...)) as a header for
# the DLL's version resource; the tool and the archive names take
# PROJECT_VERSION directly.
set(mirelle_version_patch 0)
set(mirelle_version_tweak 0)
if(NOT PROJECT_VERSION_PATCH STREQUAL "")
  set(mirelle_version_patch ${PROJECT_VERSION_PATCH})
endif()
if(NOT PROJECT_VERSION_TWEAK STREQUAL "")
  set(mirelle_version_tweak ${PROJECT_VERSION_TWEAK})
endif()
set(MIRELLE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/cmake/MirelleVersion.h.in"
               "${MIRELLE_GENERATED_DIR}/MirelleVersion.h" @ONLY)

if(TARGET MirelleFormat)
  target_include_directories(MirelleFormat PRIVATE "${MIRELLE_GENERATED_DIR}")
  # windres has no dependency scan: rebuild the resources when it changes.
  set_property(SOURCE resources/MirelleFormat.rc APPEND PROPERTY OBJECT_DEPENDS
    "${MIRELLE_GENERATED_DIR}/MirelleVersion.h")
endif()
