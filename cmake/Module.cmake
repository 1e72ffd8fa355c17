# The module: a static library of its sources (every .cpp of the module's
# folders), and on Windows the DLL built from it with its resources.
set(module_dirs entry host document pixels resources platform)
set(module_sources)
foreach(dir ${module_dirs})
  file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  list(APPEND module_sources ${found})
endforeach()
# Platform-specific files and the DLL's own entry point are picked below.
list(FILTER module_sources EXCLUDE REGEX "/entry/DllMain\\.cpp$")
list(FILTER module_sources EXCLUDE REGEX "/platform/Platform(Win32|Posix)\\.cpp$")
list(FILTER module_sources EXCLUDE REGEX "/platform/EmbeddedResourcesNative\\.cpp$")
list(FILTER module_sources EXCLUDE REGEX "/resources/.*Win32\\.cpp$")

add_library(mirelle_module STATIC ${module_sources})
target_include_directories(mirelle_module PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(mirelle_module PRIVATE ${warnings})
target_link_libraries(mirelle_module PUBLIC mirelle_tinyxml mirelle_zlib)

if(WIN32)
  file(GLOB win32_sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/resources/*Win32.cpp")
  target_sources(mirelle_module PRIVATE platform/PlatformWin32.cpp ${win32_sources})
  target_link_libraries(mirelle_module PUBLIC user32)

  add_library(MirelleFormat SHARED entry/DllMain.cpp resources/MirelleFormat.rc)
  set_target_properties(MirelleFormat PROPERTIES PREFIX "" OUTPUT_NAME MirelleFormat)
  target_compile_options(MirelleFormat PRIVATE ${warnings})
  if(EXISTS "${CMAKE_SOURCE_DIR}/resources/MirelleFormat.def")
    target_sources(MirelleFormat PRIVATE resources/MirelleFormat.def)
  endif()
  target_link_libraries(MirelleFormat PRIVATE
    -Wl,--whole-archive mirelle_module -Wl,--no-whole-archive)
  target_link_options(MirelleFormat PRIVATE -static -static-libgcc -static-libstdc++)
  set_property(SOURCE resources/MirelleFormat.rc APPEND PROPERTY OBJECT_DEPENDS
    "${CMAKE_SOURCE_DIR}/resources/sRGB_Color_Space_Profile.icm"
    "${CMAKE_SOURCE_DIR}/resources/MirelleFormat.manifest")
else()
  set(profile_cpp "${CMAKE_BINARY_DIR}/generated/SrgbProfile.cpp")
  set(profile_icm "${CMAKE_SOURCE_DIR}/resources/sRGB_Color_Space_Profile.icm")
  add_custom_command(OUTPUT ${profile_cpp}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${profile_icm} -DOUTPUT=${profile_cpp}
            -DSYMBOL=SrgbProfileBytes -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${profile_icm} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake)
  target_sources(mirelle_module PRIVATE platform/PlatformPosix.cpp
                 platform/EmbeddedResourcesNative.cpp ${profile_cpp})
endif()
