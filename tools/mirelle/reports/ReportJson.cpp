// The report as one JSON object, keys in a fixed order (docs/JSON.md and
// docs/report.schema.json describe every key).
#include <cstdio>

#include "tools/mirelle/files/InputFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/reports/Report.h"

namespace mirelle::tool {
namespace {

using Json = nlohmann::ordered_json;

// The bytes of a text that is not UTF-8, as lowercase hexadecimal, so that
// they can be had back exactly; null for UTF-8 text (the text itself is
// exact then).
Json RawBytes(const std::string& text) {
  // Null here means that the text beside it in the report is already exact; the hexadecimal form
  // appears only when the written text may have lost bytes.
  if (IsUtf8(text)) return nullptr;
  std::string hex;
  hex.reserve(text.size() * 2);
  for (const char c : text) {
    // Two digits and the terminator that snprintf writes.
    char pair[3];
    // The cast through uint8_t keeps a byte from 0x80 up from being widened with its sign: 0xE9 as
    // a negative char would become ffffffe9, and the three-byte buffer would keep "ff" instead of
    // "e9".
    std::snprintf(pair, sizeof pair, "%02x", unsigned(uint8_t(c)));
    hex += pair;
  }
  return hex;
}

// Lets a reader of the JSON test for null instead of telling an empty string from an absent one.
Json NullIfEmpty(const std::string& text) {
  return text.empty() ? Json(nullptr) : Json(text);
}

// "ReadStart" of "ReadStart (2)"; null for selectors without a name.
Json SelectorNameJson(int16_t selector) {
  const std::string name = SelectorName(selector);
  const size_t space = name.find(" (");
  return space == std::string::npos ? Json(nullptr)
                                    : Json(name.substr(0, space));
}

}  // namespace

// PrintReportJson calls this with the chunks taken out of the report and fills them in afterwards,
// so the text around "chunks" has to stay as that function expects it.
nlohmann::ordered_json ReportJson(const FileReport& report) {
  Json json;
  const std::string file = ArgumentName(report.path);
  json["schemaVersion"] = ReportSchemaVersion;
  json["report"] = report.fromOpenSequence ? "open" : "info";
  json["file"] = file;
  json["fileRaw"] = RawBytes(file);
  // -1: the file could not be read at all.
  json["fileBytes"] =
      report.fileBytes >= 0 ? Json(report.fileBytes) : Json(nullptr);
  json["result"] = report.result;
  json["resultName"] = NullIfEmpty(ResultName(report.result));
  json["opened"] = report.result == 0;
  json["message"] = NullIfEmpty(report.message);
  json["failedSelector"] =
      report.failedSelector != 0 ? Json(report.failedSelector) : Json(nullptr);
  json["failedSelectorName"] = report.failedSelector != 0
                                   ? SelectorNameJson(report.failedSelector)
                                   : Json(nullptr);
  json["diagnosis"] = NullIfEmpty(report.diagnosis);
  // A report with no sign of a canvas gives null for both sides. One sign is enough to show both
  // numbers, so width 0 with height 5 is written as 0 and 5.
  const bool canvas = report.width != 0 || report.height != 0 ||
                      !report.layers.empty() || report.format;
  json["width"] = canvas ? Json(report.width) : Json(nullptr);
  json["height"] = canvas ? Json(report.height) : Json(nullptr);
  // These keys are left out of an "info" report altogether; in an "open" report they are present,
  // with null for what is not known.
  if (report.fromOpenSequence) {
    const auto& format = report.format;
    json["mode"] = format ? Json(format->mode) : Json(nullptr);
    json["depth"] = format ? Json(format->depth) : Json(nullptr);
    json["planes"] = format ? Json(format->planes) : Json(nullptr);
    // Plane 0 stands for no transparency plane, just as 0 profile bytes below stand for no
    // profile, so both become null.
    json["transparencyPlane"] = format && format->transparencyPlane != 0
                                    ? Json(format->transparencyPlane)
                                    : Json(nullptr);
    json["profileBytes"] = format && format->profileBytes != 0
                               ? Json(format->profileBytes)
                               : Json(nullptr);
    json["buffersHeld"] =
        report.held ? Json(report.held->buffers) : Json(nullptr);
    json["handlesHeld"] =
        report.held ? Json(report.held->handles) : Json(nullptr);
  }
  json["layers"] = Json::array();
  for (size_t i = 0; i < report.layers.size(); ++i) {
    const ReportLayer& layer = report.layers[i];
    // A key without a known mode is written as "unknown"; "blendKey" still shows which key the
    // layer had.
    const auto mode = BlendModeFromKey(layer.blendKey, report.keys);
    Json entry = {
        {"index", i},
        {"name", layer.name},
        {"nameRaw", RawBytes(layer.name)},
        {"visible", layer.visible},
        {"opacity", layer.opacity},
        {"blend", mode ? BlendModeName(*mode) : "unknown"},
        {"blendKey", KeyText(layer.blendKey)},
    };
    entry["damage"] = NullIfEmpty(layer.damage);
    // The reverse of the block above: the stored rectangle and compressed size appear only in an
    // "info" report.
    if (!report.fromOpenSequence) {
      const auto& stored = layer.stored;
      entry["rectangle"] = stored ? Json{{"left", stored->left},
                                         {"top", stored->top},
                                         {"width", stored->width},
                                         {"height", stored->height}}
                                  : Json(nullptr);
      // No block reached the layer: there is no size to give.
      entry["compressedBytes"] = stored && stored->compressedBytes > 0
                                     ? Json(stored->compressedBytes)
                                     : Json(nullptr);
    }
    json["layers"].push_back(std::move(entry));
  }
  // PrintReportJson searches the dumped text backwards for this key with an empty array and writes
  // the chunks in its place. A later key whose value could hold the same text would be found
  // first.
  json["chunks"] = Json::array();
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
