/*
 * Turns either source of facts about a file, the module's reader or the editor's open sequence,
 * into the same FileReport. The two builders copy the verdict, canvas and layers and leave
 * diagnosis and damage empty; AddDiagnosis fills those in afterwards, matching layers by index, so
 * the layers must still be in the order they were built in.
 */
#include "tools/mirelle/reports/Report.h"

#include <utility>

#include "host/Protocol.h"
#include "tools/mirelle/files/TextSafety.h"

namespace mirelle::tool {

FileReport ReportFromReading(const std::string& path, int64_t fileBytes,
                             ChunkListing chunks,
                             const DocumentReading& reading) {
  FileReport report;
  report.path = path;
  report.fileBytes = fileBytes;
  report.result = reading.result;
  report.failedSelector = reading.failedSelector;
  report.message = reading.message;
  report.width = reading.width;
  report.height = reading.height;
  for (const ReadLayer& layer : reading.layers) {
    // The values follow ReportLayer's member order; the last, empty one is the damage.
    report.layers.push_back({layer.name, layer.visible, layer.opacity,
                             layer.blendKey,
                             StoredLayer{layer.left, layer.top, layer.width,
                                         layer.height, layer.compressedBytes},
                             ""});
  }
  report.chunks = std::move(chunks);
  report.keys = reading.keys;
  return report;
}

FileReport ReportFromOpenedImage(const std::string& path, int64_t fileBytes,
                                 ChunkListing chunks,
                                 const editor::OpenedImage& image,
                                 const BlendKeys& keys) {
  FileReport report;
  report.fromOpenSequence = true;
  report.path = path;
  report.fileBytes = fileBytes;
  report.result = image.result;
  report.failedSelector = image.failedSelector;
  report.message = image.message;
  report.width = image.width;
  report.height = image.height;
  // One nonzero value is enough: mode 0 with width 100 still gets a format. With all three 0 the
  // image was not described, and format stays unset.
  if (image.mode != 0 || image.width != 0 || image.height != 0) {
    report.format =
        ImageFormat{image.mode, image.depth, image.planes,
                    image.transparencyPlane, image.iccProfile.size()};
  }
  for (const editor::OpenedLayer& layer : image.layers) {
    report.layers.push_back({layer.name, layer.visible, layer.opacity,
                             layer.blendKey, std::nullopt, ""});
  }
  report.chunks = std::move(chunks);
  report.keys = keys;
  return report;
}

void AddDiagnosis(FileReport& report, const Diagnosis& diagnosis) {
  report.diagnosis = diagnosis.stop;
  // Stops at the shorter list: with three layers reported and two diagnosed, the third keeps its
  // empty damage.
  for (size_t i = 0; i < report.layers.size() && i < diagnosis.layers.size();
       ++i) {
    report.layers[i].damage = diagnosis.layers[i].damage;
  }
}

std::string BlendText(uint32_t key, const BlendKeys& keys) {
  const auto mode = BlendModeFromKey(key, keys);
  if (mode) return BlendModeName(*mode);
  return "unknown key " + KeyText(key) + " (flattened as normal)";
}

}  // namespace mirelle::tool
