#include "tools/mirelle/openraster/OraStack.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/openraster/OraLimits.h"
#include "tools/mirelle/sequences/CanvasLimits.h"

namespace mirelle::tool {
namespace {

// Offsets beyond this cannot place a layer on any canvas we accept.
constexpr int64_t MaxOffset = int64_t(1) << 30;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Attribute(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value == nullptr ? std::string() : std::string(value);
}

// XML's white space around an attribute's value, which Krita reads past.
std::string Trimmed(const std::string& text) {
  const char* space = " \t\r\n";
  const size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

bool ParseInteger(const std::string& spaced, int64_t& value) {
  const std::string text = Trimmed(spaced);
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, failure] = std::from_chars(begin, end, value);
  return failure == std::errc() && stop == end && begin != end;
}

// Locale-independent, as the attribute's text is.
bool ParseNumber(const std::string& spaced, double& value) {
  const std::string text = Trimmed(spaced);
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, failure] = std::from_chars(begin, end, value);
  return failure == std::errc() && stop == end && begin != end &&
         std::isfinite(value);
}

// What an element is called in messages: <layer name="Sky">.
std::string Describe(const TiXmlElement& element) {
  const std::string name = Attribute(element, "name");
  return "<" + std::string(element.Value()) + ">" +
         (name.empty() ? "" : " " + Quoted(name));
}

bool EndsWithPng(const std::string& source) {
  if (source.size() < 4) return false;
  std::string tail = source.substr(source.size() - 4);
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".png";
}

// What a nested stack hands its layers when it is flattened in place:
// offsets, visibility and opacity.
struct Inherited {
  int64_t x = 0;
  int64_t y = 0;
  bool visible = true;
  double opacity = 1.0;
};

class StackReader {
 public:
  StackReader(OraStack& stack, std::string& error)
      : m_stack(stack), m_error(error) {}

  // The children of `element` into `group`, bottom first; the flat list in
  // document order (top first), reversed by the caller.
  bool ReadStack(const TiXmlElement& element, const Inherited& inherited,
                 OraNode& group) {
    for (const TiXmlElement* child = element.FirstChildElement();
         child != nullptr; child = child->NextSiblingElement()) {
      const std::string kind = child->Value();
      if (kind == "layer") {
        if (!IsRaster(*child)) continue;
        OraNode node;
        Inherited placed;
        if (!ReadNode(*child, inherited, node, placed) ||
            !ReadLayer(*child, node, placed)) {
          return false;
        }
        group.children.push_back(std::move(node));
      } else if (kind == "stack") {
        OraNode node;
        node.group = true;
        Inherited inner;
        if (!ReadNode(*child, inherited, node, inner)) return false;
        node.isolation = Trimmed(Attribute(*child, "isolation"));
        if (!ReadStack(*child, inner, node)) return false;
        group.children.push_back(std::move(node));
      } else {
        m_stack.warnings.push_back(
            Describe(*child) +
            " is skipped: only raster layers are read, as Krita reads them");
      }
    }
    std::reverse(group.children.begin(), group.children.end());
    return true;
  }

  std::vector<OraLayer>& Layers() { return m_layers; }

 private:
  // A layer of PNG pixels, or one of another source (text, vector), which
  // is skipped with a warning that names it.
  bool IsRaster(const TiXmlElement& element) {
    const std::string source = Attribute(element, "src");
    if (source.empty() || EndsWithPng(source)) return true;
    m_stack.warnings.push_back(Describe(element) + " of the source " +
                               Quoted(source) +
                               " is skipped: only raster layers are read, as "
                               "Krita reads them");
    return false;
  }

  // x, y, visibility and opacity of a layer or stack: its own into `node`,
  // combined with its stack's into `placed`.
  bool ReadNode(const TiXmlElement& element, const Inherited& outer,
                OraNode& node, Inherited& placed) {
    node.name = Attribute(element, "name");
    node.compositeOp = Trimmed(Attribute(element, "composite-op"));
    int64_t x = 0, y = 0;
    const std::string xText = Attribute(element, "x");
    const std::string yText = Attribute(element, "y");
    if ((!Trimmed(xText).empty() && !ParseInteger(xText, x)) ||
        (!Trimmed(yText).empty() && !ParseInteger(yText, y)) ||
        std::abs(x) > MaxOffset || std::abs(y) > MaxOffset) {
      m_error = "stack.xml: " + Describe(element) +
                " has the offset x=" + Quoted(xText) + " y=" + Quoted(yText) +
                " (whole numbers within 2^30 expected)";
      return false;
    }
    placed.x = outer.x + x;
    placed.y = outer.y + y;
    if (std::abs(placed.x) > MaxOffset || std::abs(placed.y) > MaxOffset) {
      m_error = "stack.xml: " + Describe(element) +
                " lies more than 2^30 pixels off the canvas";
      return false;
    }
    node.x = placed.x;
    node.y = placed.y;
    const std::string visibility = Trimmed(Attribute(element, "visibility"));
    if (visibility != "" && visibility != "visible" && visibility != "hidden") {
      m_stack.warnings.push_back(Describe(element) + ": visibility " +
                                 Quoted(visibility) +
                                 " is neither visible nor hidden; taken as "
                                 "visible");
    }
    node.visible = visibility != "hidden";
    placed.visible = outer.visible && node.visible;
    double opacity = 1.0;
    const std::string opacityText = Attribute(element, "opacity");
    if (!Trimmed(opacityText).empty() && !ParseNumber(opacityText, opacity)) {
      m_error = "stack.xml: " + Describe(element) + " has the opacity " +
                Quoted(opacityText) + " (a number from 0 to 1 expected)";
      return false;
    }
    if (opacity < 0 || opacity > 1) {
      m_stack.warnings.push_back(Describe(element) + ": opacity " +
                                 opacityText + " is outside 0 to 1; clamped");
      opacity = std::fmin(1.0, std::fmax(0.0, opacity));
    }
    node.opacity = opacity;
    placed.opacity = outer.opacity * opacity;
    return true;
  }

  bool ReadLayer(const TiXmlElement& element, OraNode& node,
                 const Inherited& placed) {
    if (int64_t(m_layers.size()) >= ora::MaxLayers) {
      m_error =
          "stack.xml: more than " + std::to_string(ora::MaxLayers) + " layers";
      return false;
    }
    node.source = Attribute(element, "src");
    if (node.source.empty()) {
      m_error = "stack.xml: " + Describe(element) + " has no src";
      return false;
    }
    OraLayer layer;
    layer.name = node.name;
    layer.source = node.source;
    layer.x = placed.x;
    layer.y = placed.y;
    layer.visible = placed.visible;
    layer.opacity = uint8_t(std::lround(placed.opacity * 255.0));
    layer.compositeOp = node.compositeOp;
    m_layers.push_back(std::move(layer));
    return true;
  }

  OraStack& m_stack;
  std::string& m_error;
  std::vector<OraLayer> m_layers;
};

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is
// none (a stray continuation byte, an overlong form, a surrogate, a cut
// sequence).
size_t Utf8SequenceLength(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  const unsigned lead = byte(at);
  size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(at + k) < 0x80 || byte(at + k) > 0xBF) return 0;
  }
  return length;
}

// Characters that XML 1.0 cannot carry as they are. Control characters and
// bytes that are no UTF-8 become U+FFFD (an XML parser may read past a
// closing quote after a broken sequence) and set `changed`.
void AppendEscaped(std::string& out, const std::string& text, bool& changed) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // Kept as references: a parser turns literal ones into spaces.
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\xEF\xBF\xBD";
          changed = true;
        } else if (static_cast<unsigned char>(c) < 0x80) {
          out += c;
        } else if (const size_t length = Utf8SequenceLength(text, i)) {
          out.append(text, i, length);
          i += length - 1;
        } else {
          out += "\xEF\xBF\xBD";
          changed = true;
        }
    }
  }
}

}  // namespace

// Counts elements only, and ends every other kind of node where the XML
// parser may end it at the earliest: a processing instruction, a
// declaration or any other <!...> or <?...> at its first '>', so that none
// can hide elements from this count that the parser would then read. A
// closing tag never takes the count below 0, so that stray ones cannot pay
// for deeper nesting later.
std::string CheckXmlDepth(const std::string& xml, int maxDepth) {
  int depth = 0;
  size_t i = 0;
  const size_t n = xml.size();
  auto skipPast = [&](const char* end) {
    const size_t found = xml.find(end, i);
    i = found == std::string::npos ? n : found + std::strlen(end);
  };
  while (i < n) {
    if (xml[i] != '<') {
      ++i;
      continue;
    }
    if (xml.compare(i, 4, "<!--") == 0) {
      i += 4;
      skipPast("-->");
    } else if (xml.compare(i, 9, "<![CDATA[") == 0) {
      i += 9;
      skipPast("]]>");
    } else if (xml.compare(i, 2, "</") == 0) {
      depth = std::max(0, depth - 1);
      skipPast(">");
    } else if (i + 1 < n && (xml[i + 1] == '!' || xml[i + 1] == '?')) {
      skipPast(">");
    } else {
      // An opening tag: to its '>' outside quoted attribute values. A quote
      // opens a value only after '=', as the parser reads values.
      char quote = 0;
      bool afterEquals = false;
      size_t j = i + 1;
      for (; j < n; ++j) {
        const char c = xml[j];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if ((c == '"' || c == '\'') && afterEquals) {
          quote = c;
          afterEquals = false;
        } else if (c == '>') {
          break;
        } else if (c == '=') {
          afterEquals = true;
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
          afterEquals = false;
        }
      }
      const bool selfClosing = j < n && xml[j - 1] == '/';
      if (!selfClosing && ++depth > maxDepth) {
        return "elements nest more than " + std::to_string(maxDepth) + " deep";
      }
      i = j + 1;
    }
  }
  return "";
}

bool ParseStack(const std::string& xml, OraStack& stack, std::string& error,
                int64_t maxPixels) {
  if (const std::string deep = CheckXmlDepth(xml, ora::MaxStackDepth);
      !deep.empty()) {
    error = "stack.xml: " + deep;
    return false;
  }
  TiXmlDocument document;
  document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (document.Error()) {
    error = std::string("stack.xml is not well-formed XML: ") +
            document.ErrorDesc() + " (line " +
            std::to_string(document.ErrorRow()) + ")";
    return false;
  }
  const TiXmlElement* image = document.RootElement();
  if (image == nullptr || std::string(image->Value()) != "image") {
    error = "stack.xml: the root element is not <image>";
    return false;
  }
  int64_t width = 0, height = 0;
  const std::string w = Attribute(*image, "w");
  const std::string h = Attribute(*image, "h");
  if (!ParseInteger(w, width) || !ParseInteger(h, height) || width <= 0 ||
      height <= 0) {
    error = "stack.xml: <image> has the size w=" + Quoted(w) +
            " h=" + Quoted(h) + " (positive whole numbers expected)";
    return false;
  }
  // Before any layer is read: a canvas the save sequence could not scale
  // down, or one above the limits, is refused while nothing is inflated.
  if (width > ora::MaxSide || height > ora::MaxSide) {
    error = "stack.xml: the image is " + std::to_string(width) + " x " +
            std::to_string(height) + " pixels; a side may be at most " +
            std::to_string(ora::MaxSide) + " pixels";
    return false;
  }
  if (width * height > MaxPngPixels) {
    error = "stack.xml: the image is " + std::to_string(width) + " x " +
            std::to_string(height) + " pixels; at most " +
            std::to_string(MaxPngPixels) + " pixels are accepted";
    return false;
  }
  if (const std::string refusal =
          CanvasLimitRefusal(int32_t(width), int32_t(height), maxPixels);
      !refusal.empty()) {
    error = "stack.xml: " + refusal;
    return false;
  }
  stack.width = int32_t(width);
  stack.height = int32_t(height);
  stack.eotf = Trimmed(Attribute(*image, "mypaint:eotf"));
  const TiXmlElement* root = image->FirstChildElement("stack");
  if (root == nullptr) {
    error = "stack.xml: <image> holds no <stack>";
    return false;
  }
  StackReader reader(stack, error);
  stack.root = OraNode();
  stack.root.group = true;
  stack.root.isolation = "isolate";
  if (!reader.ReadStack(*root, Inherited{}, stack.root)) return false;
  stack.layers.assign(reader.Layers().rbegin(), reader.Layers().rend());
  return true;
}

std::string OpacityText(uint8_t opacity) {
  const int64_t millionths = (int64_t(opacity) * 1000000 + 254) / 255;
  std::string text = std::to_string(millionths / 1000000) + ".";
  const std::string fraction = std::to_string(millionths % 1000000);
  text += std::string(6 - fraction.size(), '0') + fraction;
  return text;
}

std::string WriteStack(const OraStack& stack, int* changedNames) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<image version=\"0.0.5\" w=\"" +
      std::to_string(stack.width) + "\" h=\"" + std::to_string(stack.height) +
      "\">\n <stack>\n";
  int changed = 0;
  for (auto layer = stack.layers.rbegin(); layer != stack.layers.rend();
       ++layer) {
    bool nameChanged = false;
    xml += "  <layer name=\"";
    AppendEscaped(xml, layer->name, nameChanged);
    xml += "\" src=\"";
    AppendEscaped(xml, layer->source, nameChanged);
    xml += "\" x=\"" + std::to_string(layer->x) + "\" y=\"" +
           std::to_string(layer->y) + "\" opacity=\"" +
           OpacityText(layer->opacity) + "\" visibility=\"" +
           (layer->visible ? "visible" : "hidden") + "\" composite-op=\"";
    // Escaped too: an operation read from another archive is written back
    // as it came.
    AppendEscaped(xml, layer->compositeOp, nameChanged);
    xml += "\"/>\n";
    changed += nameChanged ? 1 : 0;
  }
  xml += " </stack>\n</image>\n";
  if (changedNames != nullptr) *changedNames = changed;
  return xml;
}

}  // namespace mirelle::tool
