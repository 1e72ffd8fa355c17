// The report as one JSON object, keys in a fixed order.
#include "tools/mirelle/Report.h"

namespace mirelle::tool {

// Keys come out in the order they are assigned here. `opened` is derived from the result, and
// `message` and `failedSelector` are written only for a result other than 0.
nlohmann::ordered_json ReportJson(const FileReport& report) {
  nlohmann::ordered_json json;
  json["file"] = report.path;
  json["fileBytes"] = report.fileBytes;
  json["result"] = report.result;
  json["opened"] = report.result == 0;
  if (report.result != 0) {
    json["message"] = report.message;
    json["failedSelector"] = report.failedSelector;
  }
  json["width"] = report.width;
  json["height"] = report.height;
  // Without a format these five keys are left out together, so a reader can tell unknown values
  // from zeros.
  if (const auto& format = report.format) {
    json["mode"] = format->mode;
    json["depth"] = format->depth;
    json["planes"] = format->planes;
    json["transparencyPlane"] = format->transparencyPlane;
    json["profileBytes"] = format->profileBytes;
  }
  // An explicit array makes a report without layers show [] instead of null.
  json["layers"] = nlohmann::ordered_json::array();
  for (size_t i = 0; i < report.layers.size(); ++i) {
    const ReportLayer& layer = report.layers[i];
    const auto mode = BlendModeFromKey(layer.blendKey, report.keys);
    // Held in a variable first because the keys below are added only for some layers; the finished
    // entry is then moved into the array.
    nlohmann::ordered_json entry = {
        {"index", i},
        {"name", layer.name},
        {"visible", layer.visible},
        {"opacity", layer.opacity},
        {"blend", mode ? BlendModeName(*mode) : "unknown"},
        {"blendKey", KeyText(layer.blendKey)},
    };
    // Layers without stored data have neither `rectangle` nor `compressedBytes`.
    if (const auto& stored = layer.stored) {
      entry["rectangle"] = {{"left", stored->left},
                            {"top", stored->top},
                            {"width", stored->width},
                            {"height", stored->height}};
      entry["compressedBytes"] = stored->compressedBytes;
    }
    json["layers"].push_back(std::move(entry));
  }
  // Chunks keep their order from the listing, including truncated ones, which are marked by a
  // flag.
  json["chunks"] = nlohmann::ordered_json::array();
  for (const ChunkEntry& chunk : report.chunks.chunks) {
    json["chunks"].push_back({{"tag", TagText(chunk.tag)},
                              {"offset", chunk.offset},
                              {"length", chunk.length},
                              {"truncated", chunk.truncated}});
  }
  json["trailingBytes"] = report.chunks.trailingBytes;
  return json;
}

}  // namespace mirelle::tool
