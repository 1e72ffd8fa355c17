// The report as text: aligned columns whatever the names hold.
#include <algorithm>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "host/Protocol.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/reports/Report.h"

namespace mirelle::tool {
namespace {

std::string ModeText(int16_t mode) {
  return mode == ModeRgb ? std::string("RGB") : "mode " + std::to_string(mode);
}

// Names in quotes, every control and bidirectional character escaped, so
// that a name shows unambiguously and cannot act on the terminal.
std::string Quoted(const std::string& text) { return QuotedText(text); }

// Terminal columns of a UTF-8 text: one per character, two for the wide
// East Asian ranges (CJK, kana, hangul, full-width forms).
size_t Columns(const std::string& text) {
  size_t columns = 0;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = uint8_t(text[i]);
    const size_t length = lead < 0x80   ? 1
                          : lead < 0xE0 ? 2
                          : lead < 0xF0 ? 3
                                        : 4;
    uint32_t code = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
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

// The most terminal columns a name's cell takes: longer names are cut with
// an ellipsis, so that one long name cannot widen every row (the JSON report
// carries names whole).
constexpr size_t MaxNameColumns = 40;

// Bytes of the unit that starts at `text[i]`: an escape of the quoting
// ("\u00e9", "\n") or one UTF-8 character.
size_t UnitLength(const std::string& text, size_t i) {
  if (text[i] == '\\' && i + 1 < text.size()) {
    return text[i + 1] == 'u' ? std::min<size_t>(6, text.size() - i) : 2;
  }
  const uint8_t lead = uint8_t(text[i]);
  const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return std::min(length, text.size() - i);
}

// The quoted name as shown in the table: whole when it fits in
// MaxNameColumns, else as much as fits before an ellipsis and the closing
// quote. Escapes and characters are never split.
std::string NameCell(const std::string& name) {
  const std::string quoted = Quoted(name);
  if (Columns(quoted) <= MaxNameColumns) return quoted;
  const std::string tail = "\xE2\x80\xA6\"";  // U+2026 ellipsis, the quote
  const size_t room = MaxNameColumns - Columns(tail);
  std::string cell;
  size_t columns = 0;
  for (size_t i = 0; i < quoted.size();) {
    const size_t length = UnitLength(quoted, i);
    const std::string unit = quoted.substr(i, length);
    const size_t unitColumns = Columns(unit);
    if (columns + unitColumns > room) break;
    cell += unit;
    columns += unitColumns;
    i += length;
  }
  return cell + tail;
}

std::string PadRight(const std::string& text, size_t width) {
  const size_t columns = Columns(text);
  return columns >= width ? text : text + std::string(width - columns, ' ');
}

std::string PadLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text
                              : std::string(width - text.size(), ' ') + text;
}

std::string RectangleText(const StoredLayer& stored) {
  return std::to_string(stored.width) + " x " + std::to_string(stored.height) +
         " at " + std::to_string(stored.left) + "," +
         std::to_string(stored.top);
}

void PrintLayers(const FileReport& report, std::ostream& out) {
  const auto& layers = report.layers;
  out << "  layers    " << layers.size() << "\n";
  if (layers.empty()) return;
  // Every column as wide as its widest entry; the stored columns only when
  // the reader gave them.
  const bool stored = std::all_of(layers.begin(), layers.end(),
                                  [](const auto& l) { return l.stored; });
  size_t nameWidth = 4, blendWidth = 5, rectangleWidth = 9;
  for (const ReportLayer& layer : layers) {
    nameWidth = std::max(nameWidth, Columns(NameCell(layer.name)));
    blendWidth =
        std::max(blendWidth, BlendText(layer.blendKey, report.keys).size());
    if (stored) {
      rectangleWidth =
          std::max(rectangleWidth, RectangleText(*layer.stored).size());
    }
  }
  std::ostringstream header;
  header << "    " << std::left << std::setw(4) << "#"
         << PadRight("name", nameWidth + 2) << std::setw(9) << "visible"
         << std::setw(9) << "opacity";
  if (stored) {
    header << PadRight("blend", blendWidth + 2)
           << PadRight("rectangle", rectangleWidth + 2) << "compressed";
  } else {
    header << "blend";
  }
  out << header.str() << "\n";
  for (size_t i = 0; i < layers.size(); ++i) {
    const ReportLayer& layer = layers[i];
    const std::string blend = BlendText(layer.blendKey, report.keys);
    std::ostringstream line;
    line << "    " << std::left << std::setw(4) << i
         << PadRight(NameCell(layer.name), nameWidth + 2) << std::setw(9)
         << (layer.visible ? "yes" : "no") << std::setw(9)
         << int(layer.opacity);
    if (stored) {
      const int32_t bytes = layer.stored->compressedBytes;
      line << PadRight(blend, blendWidth + 2)
           << PadRight(RectangleText(*layer.stored), rectangleWidth + 2)
           << PadLeft(bytes > 0 ? std::to_string(bytes) : "none", 10);
    } else {
      line << blend;
    }
    out << line.str() << "\n";
  }
  for (size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].damage.empty()) continue;
    out << "  damaged   "
        << LayerDamageText(i, layers[i].name, layers[i].damage) << "\n";
  }
}

void PrintChunks(const ChunkListing& listing, std::ostream& out) {
  out << "  chunks    " << listing.chunks.size() << "\n";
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

void PrintReport(const FileReport& report, std::ostream& out) {
  out << ShownPath(report.path) << " (" << report.fileBytes << " bytes)\n";
  const bool anything =
      report.width != 0 || report.height != 0 || !report.layers.empty();
  if (report.result != 0) {
    out << "  refused   "
        << RefusalText(report.result, report.failedSelector, report.message)
        << "\n";
    if (!report.diagnosis.empty()) {
      out << "  diagnosis " << EscapedText(report.diagnosis) << "\n";
    }
    if (anything) out << "  read      as far as the reader got:\n";
  }
  if (!anything && !report.format) {
    out << "  canvas    none\n";
  } else {
    out << "  canvas    " << report.width << " x " << report.height;
    if (const auto& format = report.format) {
      out << ", " << ModeText(format->mode) << ", " << format->depth
          << " bits, " << format->planes << " planes";
      if (format->transparencyPlane != 0) {
        out << " (transparency plane " << format->transparencyPlane << ")";
      }
    }
    out << "\n";
  }
  if (const auto& format = report.format) {
    out << "  profile   ";
    if (format->profileBytes == 0) {
      out << "none\n";
    } else {
      out << format->profileBytes << " bytes\n";
    }
  }
  PrintLayers(report, out);
  PrintChunks(report.chunks, out);
}

}  // namespace mirelle::tool
