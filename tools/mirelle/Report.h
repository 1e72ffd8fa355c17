// What `info` (and `demo`) show of a file: what the editor received from the
// open sequence, the module's verdict, and the file's chunks.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>

#include "editor/OpenSession.h"
#include "tools/mirelle/BlendModes.h"
#include "tools/mirelle/ChunkList.h"

namespace mirelle::tool {

struct FileReport {
  std::string path;
  int64_t fileBytes = 0;
  editor::OpenedImage image;
  ChunkListing chunks;
  BlendKeys keys;
};

// "ReadStart (2)" for the selectors of the open and save sequences.
std::string SelectorName(int16_t selector);
// "ReadFailed" for the module's result codes, "" for others.
std::string ResultName(int16_t result);
// The module's refusal in one line: message, result code, selector.
std::string RefusalText(int16_t result, int16_t selector,
                        const std::string& message);
// "normal", or "unknown key 0x00000000 (flattened as normal)".
std::string BlendText(uint32_t key, const BlendKeys& keys);

void PrintReport(const FileReport& report, std::ostream& out);
nlohmann::ordered_json ReportJson(const FileReport& report);

}  // namespace mirelle::tool
