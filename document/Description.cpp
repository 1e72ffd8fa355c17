#include "document/Description.h"

#include <tinyxml.h>

#include <cmath>

#include "document/DescriptionNumbers.h"
#include "host/Host.h"
#include "host/Protocol.h"

namespace mirelle {
namespace {

const std::string* AttributeValue(const TiXmlElement* element,
                                  const char* name) {
  return element->Attribute(std::string(name));
}

// "%d" into `field`; the field stays as it was when there is nothing to read.
void ReadDecimal(const TiXmlElement* element, const char* name,
                 int32_t* field) {
  if (const std::string* value = AttributeValue(element, name)) {
    ParseDecimal(value->c_str(), field);
  }
}

void FillLayerProperties(SuiteRegistry& suites, LayerRecord& record,
                         const Document& document,
                         const TiXmlElement* element) {
  if (const std::string* visible = AttributeValue(element, "visible")) {
    record.visible = *visible == "true";
  }
  double alpha = 0;
  const std::string* alphaText = AttributeValue(element, "alpha");
  if (alphaText != nullptr && ParseFloating(alphaText->c_str(), &alpha)) {
    record.alpha = NearestFloat(alpha);
  }
  int32_t code = 0;
  const std::string* blendText = AttributeValue(element, "blendmode");
  if (blendText != nullptr && ParseDecimal(blendText->c_str(), &code)) {
    record.blendMode = int32_t(BlendCodeToKey(suites, code));
  }
  record.x = 0;
  record.y = 0;
  record.width = document.width;
  record.height = document.height;
  ReadDecimal(element, "x", &record.x);
  ReadDecimal(element, "y", &record.y);
  ReadDecimal(element, "width", &record.width);
  ReadDecimal(element, "height", &record.height);
}

// Releases a record's wide name when it will not reach the document.
void DiscardWideName(SuiteRegistry& suites, LayerRecord& record) {
  char16_t* wide = record.wideName;
  record.wideName = nullptr;
  suites.DisposeBuffer(wide);
}

// The opacity `alpha` was made from, when it is a value that saving
// produces (an opacity divided by 255 in single precision, give or take its
// last bit); otherwise the opacity it gives as it stands.
uint8_t IntendedOpacity(float alpha) {
  if (!(alpha >= 0.0f && alpha <= 1.0f)) return OpacityFromAlpha(alpha);
  const int opacity = int(std::lround(double(alpha) * 255.0));
  // Through memory: rounded to single precision also on x87.
  volatile float rounded = float(double(opacity) / 255.0);
  const float exact = rounded;
  if (alpha == exact || alpha == std::nextafter(exact, 0.0f) ||
      alpha == std::nextafter(exact, 2.0f)) {
    return uint8_t(opacity);
  }
  return OpacityFromAlpha(alpha);
}

// The opacity a reader of the description gets from an "alpha" text.
uint8_t OpacityReadBack(const std::string& text) {
  double value = 0;
  if (!ParseFloating(text.c_str(), &value)) return OpacityFromAlpha(1.0f);
  return OpacityFromAlpha(NearestFloat(value));
}

// The keys of the two blend modes the editor names only at run time, as
// its action-control suite writes them; each stays as passed where the
// suite writes none or has no lookup.
void LookUpNamedBlendKeys(SuiteRegistry& suites, uint32_t* linearDodge,
                          uint32_t* subtraction) {
  const ActionControlSuite& suite = suites.ActionControl();
  if (suite.stringToId == nullptr) return;
  suite.stringToId(LinearDodgeName, linearDodge);
  suite.stringToId(SubtractionName, subtraction);
}

}  // namespace

Result ParseDescription(Host& host, Document& document,
                        const TiXmlElement* imageElement) {
  if (imageElement != nullptr) {
    ReadDecimal(imageElement, "width", &document.width);
    ReadDecimal(imageElement, "height", &document.height);
  }
  if (document.width <= 0 || document.height <= 0) {
    host.messages.Record("width or height is zero");
    return BadFile;
  }
  if (imageElement == nullptr) return NoError;
  for (const TiXmlElement* layers = imageElement->FirstChildElement();
       layers != nullptr; layers = layers->NextSiblingElement()) {
    if (layers->ValueStr() != "layers") continue;
    // Comments, text and other markup among the layers are passed over.
    for (const TiXmlElement* child = layers->FirstChildElement();
         child != nullptr; child = child->NextSiblingElement()) {
      LayerRecord record;
      ParseLayerElement(host.suites, record, document, child);
      try {
        AppendLayer(document, record);
      } catch (...) {
        DiscardWideName(host.suites, record);
        throw;
      }
    }
  }
  return NoError;
}

void ParseLayerElement(SuiteRegistry& suites, LayerRecord& record,
                       const Document& document, const TiXmlElement* element) {
  if (const std::string* name = AttributeValue(element, "name")) {
    record.name = *name;
  }
  record.wideName = Utf8ToUtf16(suites, record.name.c_str());
  // A blend conversion can end the request (no action-control suite); the
  // record then never reaches the document, so its name goes back now.
  try {
    FillLayerProperties(suites, record, document, element);
  } catch (...) {
    DiscardWideName(suites, record);
    throw;
  }
}

TiXmlElement* BuildDescription(const Document& document, TiXmlNode* parent) {
  auto* image = new TiXmlElement("image");
  image->SetAttribute("width", FormatDecimal(document.width));
  image->SetAttribute("height", FormatDecimal(document.height));
  image->SetAttribute("selectedLayerIndex", "0");
  if (parent != nullptr) parent->LinkEndChild(image);
  auto* layers = new TiXmlElement("layers");
  image->LinkEndChild(layers);
  for (const LayerRecord& layer : document.layers) {
    BuildLayerElement(layer, layers);
  }
  return image;
}

TiXmlElement* BuildLayerElement(const LayerRecord& record, TiXmlNode* parent) {
  auto* element = new TiXmlElement("layer");
  element->SetAttribute("name", record.name);
  element->SetAttribute("visible", record.visible ? "true" : "false");
  element->SetAttribute("alpha", FormatAlpha(record.alpha));
  element->SetAttribute("blendmode", FormatDecimal(record.blendMode));
  if (parent != nullptr) parent->LinkEndChild(element);
  return element;
}

std::string PrintDescription(const Document& document) {
  TiXmlDocument xml;
  BuildDescription(document, &xml);
  TiXmlPrinter printer;  // four spaces of indentation, line feeds
  xml.Accept(&printer);
  return printer.Str();
}

uint32_t BlendCodeToKey(SuiteRegistry& suites, int32_t code) {
  uint32_t linearDodge = NormalKey;
  uint32_t subtraction = NormalKey;
  LookUpNamedBlendKeys(suites, &linearDodge, &subtraction);
  const uint32_t index = uint32_t(code);
  if (index == uint32_t(LinearDodgeCode)) return linearDodge;
  if (index == uint32_t(SubtractionCode)) return subtraction;
  return index < uint32_t(BlendCodeCount) ? FixedBlendKeys[index] : NormalKey;
}

int32_t BlendKeyToCode(SuiteRegistry& suites, uint32_t key) {
  // An identifier counts only when the editor delivered one: a lookup that
  // writes nothing must not turn an unknown key into code 5 or 8. The
  // lookup's status says nothing here; what it wrote does.
  uint32_t linearDodge = 0;
  uint32_t subtraction = 0;
  LookUpNamedBlendKeys(suites, &linearDodge, &subtraction);
  const bool haveLinearDodge = linearDodge != 0;
  const bool haveSubtraction = subtraction != 0;
  if (haveLinearDodge && key == linearDodge) return LinearDodgeCode;
  if (haveSubtraction && key == subtraction) return SubtractionCode;
  for (int32_t code = 1; code < BlendCodeCount; ++code) {
    if (code != LinearDodgeCode && code != SubtractionCode &&
        key == FixedBlendKeys[code]) {
      return code;
    }
  }
  return 0;
}

uint8_t OpacityFromAlpha(float alpha) {
  // Through memory, so that the product is rounded to single precision also
  // where the compiler would keep it wider (x87).
  volatile float product = alpha * 255.0f;
  const float scaled = product;
  if (std::isnan(scaled)) return 255;
  if (scaled <= 0.0f) return 0;
  if (scaled >= 255.0f) return 255;
  return uint8_t(scaled);
}

std::string FormatAlpha(float alpha) {
  const std::string shortest = FormatGeneral(double(alpha));
  const uint8_t opacity = IntendedOpacity(alpha);
  if (OpacityReadBack(shortest) == opacity) return shortest;
  // Nine digits give the single-precision value back exactly; where even
  // that value truncates one below, take the next value up.
  float value = alpha;
  for (int step = 0; step < 16 && OpacityFromAlpha(value) != opacity; ++step) {
    value =
        std::nextafter(value, OpacityFromAlpha(value) < opacity ? 2.0f : -1.0f);
  }
  return FormatGeneral(double(value), 9);
}

}  // namespace mirelle
