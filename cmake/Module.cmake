# The module: one static library per layer, each compiled against an include
# folder of its own that holds only itself and the layers below it (links
# to those source folders, made at configure time), so that an include that
# runs back up, say "entry/ModuleState.h" from document/, fails to build:
#
#   entry      PluginMain, the request boundary, the open and save sequences
#   pixels     layer capture, conversion, downscaling, pixel blocks
#   document   the Document, the file reader and writer, the description
#   host       the protocol vocabulary, the editor's records and suites
#   resources  the dialog procedure and its placement (beside the others)
#   platform   the few operating-system calls, at the bottom
#
# mirelle_module is all of them for the programs that link the module (our
# editor natively, the tests, the benchmarks, the tool); on Windows the DLL
# takes every layer library whole.
set(mirelle_layers platform host document pixels resources entry)
set(mirelle_layer_sees_platform platform)
set(mirelle_layer_sees_host host platform)
set(mirelle_layer_sees_document document host platform)
set(mirelle_layer_sees_pixels pixels document host platform)
set(mirelle_layer_sees_resources resources platform)
set(mirelle_layer_sees_entry entry pixels document host resources platform)
set(mirelle_layer_links_platform)
set(mirelle_layer_links_host)
set(mirelle_layer_links_document mirelle_host mirelle_platform mirelle_tinyxml)
set(mirelle_layer_links_pixels mirelle_document mirelle_host mirelle_platform mirelle_zlib mirelle_libdeflate)
set(mirelle_layer_links_resources mirelle_platform)
set(mirelle_layer_links_entry mirelle_pixels mirelle_document mirelle_host
    mirelle_resources mirelle_platform)

foreach(layer ${mirelle_layers})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${layer}/*.cpp")
  # Platform-specific files and the DLL's own entry point are picked below.
  list(FILTER sources EXCLUDE REGEX "/entry/DllMain\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/platform/Platform(Win32|Posix)\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/platform/EmbeddedResourcesNative\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/resources/.*Win32\\.cpp$")
  add_library(mirelle_${layer} STATIC ${sources})

  set(view "${CMAKE_BINARY_DIR}/layers/${layer}")
  file(REMOVE_RECURSE "${view}")
  file(MAKE_DIRECTORY "${view}")
  foreach(seen ${mirelle_layer_sees_${layer}})
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${seen}" "${view}/${seen}" SYMBOLIC)
  endforeach()
  # Only this folder: nothing above the layer is reachable by its includes.
  target_include_directories(mirelle_${layer} PRIVATE "${view}")
  target_compile_options(mirelle_${layer} PRIVATE ${warnings})
  target_link_libraries(mirelle_${layer} PUBLIC ${mirelle_layer_links_${layer}})
endforeach()

# What the programs above the module see of the source tree: the layers and
# our editor, not the tool's wings (tools/CMakeLists.txt).
set(mirelle_below_tool "${CMAKE_BINARY_DIR}/layers/below-tool")
file(REMOVE_RECURSE "${mirelle_below_tool}")
file(MAKE_DIRECTORY "${mirelle_below_tool}")
foreach(seen ${mirelle_layers} editor)
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${seen}" "${mirelle_below_tool}/${seen}" SYMBOLIC)
endforeach()

add_library(mirelle_module INTERFACE)
target_include_directories(mirelle_module INTERFACE "${mirelle_below_tool}")
target_link_libraries(mirelle_module INTERFACE mirelle_entry mirelle_pixels
  mirelle_document mirelle_host mirelle_resources mirelle_platform)

if(WIN32)
  file(GLOB win32_sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/resources/*Win32.cpp")
  target_sources(mirelle_platform PRIVATE platform/PlatformWin32.cpp)
  target_sources(mirelle_resources PRIVATE ${win32_sources})
  target_link_libraries(mirelle_platform PUBLIC user32)
  target_link_libraries(mirelle_resources PUBLIC user32)

  add_library(MirelleFormat SHARED entry/DllMain.cpp resources/MirelleFormat.rc
              resources/MirelleFormat.def)
  set_target_properties(MirelleFormat PROPERTIES PREFIX "" OUTPUT_NAME MirelleFormat)
  target_include_directories(MirelleFormat PRIVATE "${CMAKE_BINARY_DIR}/layers/entry")
  target_compile_options(MirelleFormat PRIVATE ${warnings})
  target_link_libraries(MirelleFormat PRIVATE
    -Wl,--whole-archive mirelle_entry mirelle_pixels mirelle_document
    mirelle_host mirelle_resources mirelle_platform -Wl,--no-whole-archive)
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
  target_sources(mirelle_platform PRIVATE platform/PlatformPosix.cpp
                 platform/EmbeddedResourcesNative.cpp ${profile_cpp})
endif()
