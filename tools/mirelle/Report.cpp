/*
 * Renders a FileReport as indented text or as JSON, and supplies the wording for selectors, result
 * codes and blend keys. The text form prints canvas, profile, layers and chunks even after a
 * refusal, so whatever arrived before the module gave up stays visible. Its layer table is padded
 * by display width, for which names pass through quoting, measuring and padding in turn.
 */
#include "tools/mirelle/Report.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

#include "entry/ResultCodes.h"

namespace mirelle::tool {
namespace {

constexpr int16_t RgbMode = 3;

std::string ModeText(int16_t mode) {
  return mode == RgbMode ? std::string("RGB") : "mode " + std::to_string(mode);
}

std::string Quoted(const std::string& text) {
  // The `replace` handler substitutes invalid UTF-8 in a name; the default handler would throw and
  // lose the whole report.
  nlohmann::ordered_json value = text;
  // JSON quoting shows control characters and quotes of a name unambiguously.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Terminal columns of a UTF-8 text: one per character, two for the wide
// East Asian ranges (CJK, kana, hangul, full-width forms).
size_t Columns(const std::string& text) {
  // Expects valid UTF-8, which Quoted delivers; the lead byte alone decides how many bytes a
  // character takes.
  size_t columns = 0;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = uint8_t(text[i]);
    const size_t length = lead < 0x80   ? 1
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                                        : 4;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or four
    // bytes. For E6 97 A5 the lead gives 6, the next byte makes it 0x197 and the last 0x65E5,
    // which lies in the second wide range and counts as two columns.
    uint32_t code = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    // The second condition stops a sequence cut off by the end of the text from being read past
    // it.
    for (size_t k = 1; k < length && i + k < text.size(); ++k) {
      code = (code << 6) | (uint8_t(text[i + k]) & 0x3Fu);
    }
    const bool wide = (code >= 0x1100 && code <= 0x115F) ||
                      (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) ||
                      (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) ||
                      (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6) ||
                      (code >= 0x20000 && code <= 0x3FFFD);
    columns += wide ? 2 : 1;
    i += length;
  }
  return columns;
}

// std::setw counts bytes, which would shift the columns after a name with non-ASCII characters.
// Text that is already wide enough is returned whole, never cut.
std::string PadRight(const std::string& text, size_t width) {
  const size_t columns = Columns(text);
  return columns >= width ? text : text + std::string(width - columns, ' ');
}

void PrintLayers(const FileReport& report, std::ostream& out) {
  const auto& layers = report.image.layers;
  out << "  layers    " << layers.size() << "\n";
  if (layers.empty()) return;
  // Starts at the width of the heading "name", so short or missing names cannot make the column
  // narrower than its title.
  size_t nameWidth = 4;
  for (const auto& layer : layers) {
    nameWidth = std::max(nameWidth, Columns(Quoted(layer.name)));
  }
  out << "    " << std::left << std::setw(4) << "#"
      << PadRight("name", nameWidth + 2) << std::setw(9) << "visible"
      << std::setw(9) << "opacity"
      << "blend\n";
  for (size_t i = 0; i < layers.size(); ++i) {
    const auto& layer = layers[i];
    // setw holds for one output only and is therefore repeated for each field, while std::left
    // stays in force. The cast makes the opacity print as a number whatever its integer type.
    out << "    " << std::left << std::setw(4) << i
        << PadRight(Quoted(layer.name), nameWidth + 2) << std::setw(9)
        << (layer.visible ? "yes" : "no") << std::setw(9) << int(layer.opacity)
        << BlendText(layer.blendKey, report.keys) << "\n";
  }
}

void PrintChunks(const ChunkListing& listing, std::ostream& out) {
  out << "  chunks    " << listing.chunks.size() << "\n";
  // A file with trailing bytes but no complete chunk still gets the heading and the note below it.
  if (listing.chunks.empty() && listing.trailingBytes == 0) return;
  out << "    " << std::right << std::setw(10) << "offset" << std::setw(11)
      << "length"
      << "  tag\n";
  for (const ChunkEntry& chunk : listing.chunks) {
    out << "    " << std::right << std::setw(10) << chunk.offset
        << std::setw(11) << chunk.length << "  " << TagText(chunk.tag)
        << (chunk.truncated ? "  (runs past the end of the file)" : "") << "\n";
  }
  if (listing.trailingBytes > 0) {
    out << "    " << listing.trailingBytes
        << " bytes after the last chunk, too few for a chunk\n";
  }
}

}  // namespace

std::string SelectorName(int16_t selector) {
  // The null entry at index 0 lets a selector serve directly as its index, so 2 finds "ReadStart".
  // The table must keep this order.
  static const char* const Names[] = {
      nullptr,          "ReadPrepare",     "ReadStart",     "ReadContinue",
      "ReadFinish",     "ValidatePrepare", "ValidateStart", "ValidateContinue",
      "ValidateFinish", "EstimatePrepare", "EstimateStart", "EstimateContinue",
      "EstimateFinish", "WritePrepare",    "WriteStart",    "WriteContinue",
      "WriteFinish",    "CheckFile"};
  const char* name = nullptr;
  // The range check comes before the lookup, so negative or large selectors never index the table.
  // The layer selectors lie apart, at 35 to 40, and are matched singly; 20 matches nothing and
  // becomes "selector 20".
  if (selector >= 1 && selector <= 17) name = Names[selector];
  if (selector == 35) name = "ReadLayerStart";
  if (selector == 36) name = "ReadLayerContinue";
  if (selector == 37) name = "ReadLayerFinish";
  if (selector == 38) name = "WriteLayerStart";
  if (selector == 39) name = "WriteLayerContinue";
  if (selector == 40) name = "WriteLayerFinish";
  const std::string number = std::to_string(selector);
  return name != nullptr ? std::string(name) + " (" + number + ")"
                         : "selector " + number;
}

std::string ResultName(int16_t result) {
  switch (result) {
    case NoError:
      return "NoError";
    case ReadFailed:
      return "ReadFailed";
    case WriteFailed:
      return "WriteFailed";
    case IoFailed:
      return "IoFailed";
    case OutOfMemory:
      return "OutOfMemory";
    case BadFile:
      return "BadFile";
    case ErrorTextSet:
      return "ErrorTextSet";
    case SuiteUnavailable:
      return "SuiteUnavailable";
  }
  // The empty string tells RefusalText to show the number alone.
  return "";
}

// Selector 0 means that no failing call is known and drops the "at" part. With the message "bad
// header", a result N without a name and selector 2, the text is "bad header (result N at
// ReadStart (2))".
std::string RefusalText(int16_t result, int16_t selector,
                        const std::string& message) {
  std::string text =
      message.empty() ? std::string("the module gave no message") : message;
  text += " (result " + std::to_string(result);
  const std::string name = ResultName(result);
  if (!name.empty()) text += " " + name;
  if (selector != 0) text += " at " + SelectorName(selector);
  return text + ")";
}

std::string BlendText(uint32_t key, const BlendKeys& keys) {
  const auto mode = BlendModeFromKey(key, keys);
  if (mode) return BlendModeName(*mode);
  // The key is shown because the name is unknown, and the note tells the reader which mode stands
  // in for it.
  return "unknown key " + KeyText(key) + " (flattened as normal)";
}

void PrintReport(const FileReport& report, std::ostream& out) {
  const editor::OpenedImage& image = report.image;
  out << report.path << " (" << report.fileBytes << " bytes)\n";
  if (image.result != 0) {
    out << "  refused   "
        << RefusalText(image.result, image.failedSelector, image.message)
        << "\n";
  }
  // Mode, width and height all zero are taken as no canvas received; if just one is set, the
  // values are printed as they are.
  if (image.mode == 0 && image.width == 0 && image.height == 0) {
    out << "  canvas    none received";
  } else {
    out << "  canvas    " << image.width << " x " << image.height << ", "
        << ModeText(image.mode) << ", " << image.depth << " bits, "
        << image.planes << " planes";
    // Plane 0 stands for no transparency plane, so nothing is added for it.
    if (image.transparencyPlane != 0) {
      out << " (transparency plane " << image.transparencyPlane << ")";
    }
  }
  out << "\n  profile   ";
  if (image.iccProfile.empty()) {
    out << "none\n";
  } else {
    out << image.iccProfile.size() << " bytes\n";
  }
  PrintLayers(report, out);
  PrintChunks(report.chunks, out);
}

// The ordered type keeps keys in insertion order, so moving a statement changes the output.
// `message` and `failedSelector` appear only when the result is not 0; the other top-level keys
// are always present.
nlohmann::ordered_json ReportJson(const FileReport& report) {
  const editor::OpenedImage& image = report.image;
  nlohmann::ordered_json json;
  json["file"] = report.path;
  json["fileBytes"] = report.fileBytes;
  json["result"] = image.result;
  json["opened"] = image.result == 0;
  if (image.result != 0) {
    json["message"] = image.message;
    json["failedSelector"] = image.failedSelector;
  }
  json["width"] = image.width;
  json["height"] = image.height;
  json["mode"] = image.mode;
  json["depth"] = image.depth;
  json["planes"] = image.planes;
  json["transparencyPlane"] = image.transparencyPlane;
  json["profileBytes"] = image.iccProfile.size();
  // Set to an array explicitly, so that a file without layers yields [] rather than null.
  json["layers"] = nlohmann::ordered_json::array();
  for (size_t i = 0; i < image.layers.size(); ++i) {
    const auto& layer = image.layers[i];
    const auto mode = BlendModeFromKey(layer.blendKey, report.keys);
    // Every element is a pair that begins with a string, so the library builds an object from the
    // list, not an array. An unrecognised blend mode reads "unknown", and `blendKey` still
    // identifies it.
    json["layers"].push_back({
        {"index", i},
        {"name", layer.name},
        {"visible", layer.visible},
        {"opacity", layer.opacity},
        {"blend", mode ? BlendModeName(*mode) : "unknown"},
        {"blendKey", KeyText(layer.blendKey)},
    });
  }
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
