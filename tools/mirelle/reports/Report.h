// What `info` (and `demo`) show of a file: the module's verdict, the canvas,
// one line per layer and the file's chunks. `info` takes them from the
// module's reader (with each layer's rectangle and compressed size), `demo`
// from what the editor received through the open sequence (with the image
// mode and the colour profile).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "editor/OpenSession.h"
#include "tools/mirelle/images/BlendModes.h"
#include "tools/mirelle/sequences/ChunkList.h"
#include "tools/mirelle/sequences/Diagnosis.h"
#include "tools/mirelle/sequences/DocumentReading.h"
#include "tools/mirelle/sequences/Refusal.h"

namespace mirelle::tool {

// Where a layer's block lies in the document, as the reader keeps it.
struct StoredLayer {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t compressedBytes = 0;
};

struct ReportLayer {
  std::string name;
  bool visible = true;
  uint8_t opacity = 255;
  uint32_t blendKey = 0;
  std::optional<StoredLayer> stored;  // from the reader only
  // Why the module hands the layer over transparent, or partly so ("" when
  // its block is sound or was not checked).
  std::string damage;
};

// The image as the open sequence describes it to the editor.
struct ImageFormat {
  int16_t mode = 0;
  int16_t depth = 0;
  int16_t planes = 0;
  int32_t transparencyPlane = 0;
  size_t profileBytes = 0;
};

// What the editor still held after the open sequence (open only).
struct HeldAfterOpen {
  int64_t buffers = 0;
  int64_t handles = 0;
};

struct FileReport {
  bool fromOpenSequence = false;  // open's report, not info's
  std::string path;
  int64_t fileBytes = 0;
  int16_t result = 0;  // 0: the module takes the file
  int16_t failedSelector = 0;
  std::string message;
  // The tool's own reason why the reader stops ("" when it reads the file
  // whole, or when it was not diagnosed).
  std::string diagnosis;
  int32_t width = 0;
  int32_t height = 0;
  std::optional<ImageFormat> format;  // from the open sequence only
  std::optional<HeldAfterOpen> held;  // from the open sequence only
  std::vector<ReportLayer> layers;
  ChunkListing chunks;
  BlendKeys keys;
};

// The chunks are taken, not copied, when the caller moves them in.
FileReport ReportFromReading(const std::string& path, int64_t fileBytes,
                             ChunkListing chunks,
                             const DocumentReading& reading);
FileReport ReportFromOpenedImage(const std::string& path, int64_t fileBytes,
                                 ChunkListing chunks,
                                 const editor::OpenedImage& image,
                                 const BlendKeys& keys);

// The tool's diagnosis of the file into the report: its reason and each
// layer's damage.
void AddDiagnosis(FileReport& report, const Diagnosis& diagnosis);

// "normal", or "unknown key 0x00000000 (flattened as normal)".
std::string BlendText(uint32_t key, const BlendKeys& keys);

void PrintReport(const FileReport& report, std::ostream& out);
// The JSON line of a name that cannot be read at all: not opened, no size,
// `reason` as its diagnosis.
void PrintUnreadableJson(const std::string& argument, const std::string& reason,
                         bool fromOpenSequence, std::ostream& out);
// The version of the JSON reports' layout (docs/JSON.md): raised when a key
// changes its meaning or goes away.
constexpr int ReportSchemaVersion = 1;

nlohmann::ordered_json ReportJson(const FileReport& report);
// ReportJson's text on one line (JSON Lines; invalid UTF-8 replaced) and
// a line feed, with the chunks written as they are formatted, so that a file
// of millions of chunks costs no tree of them. `report` is unchanged when
// this returns (its chunks are set aside meanwhile).
void PrintReportJson(FileReport& report, std::ostream& out);

}  // namespace mirelle::tool
