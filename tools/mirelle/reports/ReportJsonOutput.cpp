// The JSON report written as a stream: everything but the chunks through
// the JSON library, the chunks (as many as the file has) formatted here.
#include <charconv>
#include <ostream>

#include "host/Protocol.h"
#include "tools/mirelle/reports/Report.h"

namespace mirelle::tool {
namespace {

void AppendNumber(std::string& out, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendQuoted(std::string& out, const std::string& text) {
  if (text.find_first_of("\"\\") == std::string::npos) {
    out += '"';
    out += text;  // a tag's text is printable ASCII
    out += '"';
  } else {
    out += nlohmann::ordered_json(text).dump();
  }
}

// One element of "chunks" as dump() lays it out.
void AppendChunk(std::string& out, const ChunkEntry& chunk) {
  out += "{\"tag\":";
  AppendQuoted(out, TagText(chunk.tag));
  out += ",\"offset\":";
  AppendNumber(out, chunk.offset);
  out += ",\"length\":";
  AppendNumber(out, chunk.length);
  out += ",\"truncated\":";
  out += chunk.truncated ? "true" : "false";
  out += "}";
}

}  // namespace

void PrintReportJson(FileReport& report, std::ostream& out) {
  // The chunks are set aside while the rest becomes a tree, then put back.
  std::deque<ChunkEntry> chunks;
  chunks.swap(report.chunks.chunks);
  std::string text;
  try {
    // One line per report (JSON Lines).
    text = ReportJson(report).dump(
        -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } catch (...) {
    chunks.swap(report.chunks.chunks);
    throw;
  }
  chunks.swap(report.chunks.chunks);
  const std::deque<ChunkEntry>& entries = report.chunks.chunks;
  // The top-level key, the last one of its name: inside a string its quotes
  // would be escaped.
  const std::string emptyChunks = "\"chunks\":[]";
  const size_t at = text.rfind(emptyChunks);
  if (at == std::string::npos || entries.empty()) {
    out << text << "\n";
    return;
  }
  out.write(text.data(), std::streamsize(at));
  out << "\"chunks\":[";
  std::string batch;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) batch += ",";
    AppendChunk(batch, entries[i]);
    if (batch.size() >= (size_t(1) << 16)) {
      out.write(batch.data(), std::streamsize(batch.size()));
      batch.clear();
    }
  }
  batch += "]";
  out.write(batch.data(), std::streamsize(batch.size()));
  const size_t rest = at + emptyChunks.size();
  out.write(text.data() + rest, std::streamsize(text.size() - rest));
  out << "\n";
}

void PrintUnreadableJson(const std::string& argument, const std::string& reason,
                         bool fromOpenSequence, std::ostream& out) {
  FileReport report;
  report.fromOpenSequence = fromOpenSequence;
  report.path = argument;
  report.fileBytes = -1;
  report.result = FileNotFound;
  report.diagnosis = reason;
  PrintReportJson(report, out);
}

}  // namespace mirelle::tool
