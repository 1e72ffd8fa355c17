// fuzz_ora: the input is a whole OpenRaster archive, read as `convert` reads
// one: the archive's names and sizes checked, stack.xml read, the layers
// planned (groups and operations merged, as by default, and kept, as with
// --keep-layers) and each planned layer decoded or composited onto the
// canvas (for canvases of up to a million pixels and 16 planned layers, to
// keep runs fast). Whatever is taken must be as large as its canvas.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/support/Check.h"
#include "tools/mirelle/openraster/OraArchive.h"
#include "tools/mirelle/openraster/OraComposite.h"
#include "tools/mirelle/openraster/OraMergePlan.h"

using namespace mirelle;
using namespace mirelle::tool;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // minizip reads files: one per process, rewritten for each input and
  // removed when the process ends.
  static const struct TemporaryPath {
    std::string path = "/tmp/fuzz_ora-" + std::to_string(getpid()) + ".ora";
    ~TemporaryPath() { std::remove(path.c_str()); }
  } temporary;
  const std::string& path = temporary.path;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    return 0;
  }
  ZipReader zip;
  OraStack stack;
  std::string error;
  if (!ReadOraArchive(path, zip, stack, error)) {
    FUZZ_CHECK(!error.empty(), "a refused archive without a reason");
    return 0;
  }
  if (int64_t(stack.width) * stack.height > (int64_t(1) << 20)) return 0;
  const int64_t maxPixels = int64_t(1) << 20;
  std::vector<uint8_t> canvas;
  for (const bool keepLayers : {false, true}) {
    const std::vector<PlannedLayer> planned =
        PlanLayers(stack, keepLayers, [](const std::string& warning) {
          FUZZ_CHECK(!warning.empty(), "an empty warning");
        });
    FUZZ_CHECK(!keepLayers || planned.size() == stack.layers.size(),
               "--keep-layers planned %zu of %zu layers", planned.size(),
               stack.layers.size());
    for (size_t i = 0; i < planned.size() && i < 16; ++i) {
      if (RenderPlannedLayer(zip, stack, planned[i], maxPixels, canvas,
                             error)) {
        FUZZ_CHECK(
            canvas.size() == size_t(stack.width) * size_t(stack.height) * 4,
            "layer %zu came with %zu bytes on a %d x %d canvas", i,
            canvas.size(), stack.width, stack.height);
      } else {
        FUZZ_CHECK(!error.empty(), "a refused layer without a reason");
      }
    }
  }
  return 0;
}
