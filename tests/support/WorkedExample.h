// The description of the worked example (two layers, 253 bytes) and its
// layer-less form (80 bytes), as the module prints them.
#pragma once

#include <string>

namespace mirelle::testing {

inline const std::string WorkedExampleDescription =
    "<image width=\"800\" height=\"600\" selectedLayerIndex=\"0\">\n"
    "    <layers>\n"
    "        <layer name=\"Background\" visible=\"true\" alpha=\"1\" "
    "blendmode=\"0\" />\n"
    "        <layer name=\"Sky &amp; Sea\" visible=\"false\" "
    "alpha=\"0.501961\" blendmode=\"2\" />\n"
    "    </layers>\n"
    "</image>\n";

inline const std::string WorkedExampleWithoutLayers =
    "<image width=\"800\" height=\"600\" selectedLayerIndex=\"0\">\n"
    "    <layers />\n"
    "</image>\n";

}  // namespace mirelle::testing
