// The XML description in the INFO chunk, on TinyXML 2.6.
#pragma once

#include <cstdint>
#include <string>

#include "document/Document.h"
#include "host/Host.h"
#include "host/Protocol.h"

class TiXmlElement;
class TiXmlNode;

namespace mirelle {

// How deep elements may nest (the root is at 1) and how many attributes one
// element may carry before a description is refused ("cannot parse XML"). A
// description this module writes is 3 deep with at most 4 attributes an
// element. TinyXML, as we build it, applies these limits while it parses.
constexpr int32_t MaxDescriptionDepth = 64;
constexpr int32_t MaxDescriptionAttributes = 256;

// Reads the "image" element into `document`: its size where given, then one
// appended layer per child element of each "layers" child. BadFile (after
// recording "width or height is zero" in `host`) when the size is not
// positive. Wide names and blend lookups come from `host`'s suites.
Result ParseDescription(Host& host, Document& document,
                        const TiXmlElement* imageElement);
// Fills a new default record from one layer element; the document's size is
// the default rectangle. The wide name is a block of `suites`; should a
// blend lookup throw, it has been released again.
void ParseLayerElement(SuiteRegistry& suites, LayerRecord& record,
                       const Document& document, const TiXmlElement* element);
// Links "image" with its "layers" and one "layer" per layer as the last
// child of `parent` (which then owns the tree) and returns "image".
TiXmlElement* BuildDescription(const Document& document, TiXmlNode* parent);
TiXmlElement* BuildLayerElement(const LayerRecord& record, TiXmlNode* parent);
// The printed text of the description of `document`, as the writer stores it.
std::string PrintDescription(const Document& document);

// Stored blend code -> editor key; codes 5 and 8 are looked up through the
// action-control suite of `suites` (acquired on first use; a failure throws
// SuiteFailure).
uint32_t BlendCodeToKey(SuiteRegistry& suites, int32_t code);
// Editor key -> stored blend code; 0 for every key the table does not hold.
int32_t BlendKeyToCode(SuiteRegistry& suites, uint32_t key);

// The editor's opacity for a stored alpha: alpha x 255 in single precision,
// truncated toward zero, clamped to 0..255 (NaN gives 255, as the default
// alpha 1.0 would).
uint8_t OpacityFromAlpha(float alpha);
// The "alpha" text for `alpha`: "%g" where that reads back (as the
// description is read) to the same opacity, else enough digits that it does.
std::string FormatAlpha(float alpha);

}  // namespace mirelle
