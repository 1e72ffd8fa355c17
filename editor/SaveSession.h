// The editor's save sequence: Validate (5-8), Estimate (9-12), WritePrepare,
// WriteStart, each layer (WriteLayerStart, fill pixelData, WriteLayerContinue,
// WriteLayerFinish), WriteContinue, WriteFinish.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "host/Protocol.h"

namespace mirelle::editor {

// One 8-bit channel of the editor (a mask or a transparency) over its own
// area `bounds` (top, left, bottom, right; bottom and right exclusive).
// readPixels delivers the part of the asked area inside the bounds, its first
// byte at the start of the module's buffer and rows rowBits / 8 bytes apart.
struct SaveChannel {
  Rect32 bounds{0, 0, 0, 0};
  // (bottom - top) x (right - left) bytes, row by row; missing bytes read 0.
  std::vector<uint8_t> bytes;
};

struct SaveLayer {
  std::string name = "Layer";  // UTF-8; handed over as UTF-16 layerName
  bool visible = true;
  uint8_t opacity = 255;
  uint32_t blendKey = NormalKey;
  bool skip = false;               // skipLayer
  bool skipEntry = false;          // the LayerEntry's skipEntry
  // samplesWidth x samplesHeight pixels at the image's top left (0: the
  // image's width or height), `planes` samples each, interleaved, samples of
  // depth / 8 bytes (16-bit: 0..32768; 32-bit: float 0..1), native order.
  // Missing bytes, and pixels outside those sides, read 0: a layer smaller
  // than the image is placed on it only as the module asks for its pixels.
  std::vector<uint8_t> samples;
  int32_t samplesWidth = 0;
  int32_t samplesHeight = 0;
  bool hasMask = false;
  SaveChannel mask;
  bool hasTransparency = false;
  SaveChannel transparency;
};

struct SaveImage {
  int16_t mode = ModeRgb;  // the editor's image mode number
  int16_t depth = 8;
  int16_t planes = 4;
  int32_t transparencyPlane = 3;  // 0 = none
  int32_t width = 0;
  int32_t height = 0;
  std::vector<SaveLayer> layers;
  // Transparency of a document without layer entries (documentTransparency).
  bool useLayerEntries = true;
  bool hasDocumentTransparency = false;
  SaveChannel documentTransparency;
};

// The 8-bit RGB image description with a transparency plane (4 planes:
// red, green, blue, transparency) of `width` x `height`, as the editor
// describes a plain 8-bit RGB document: the one image the sample document,
// the benchmark painting and most save tests are made of.
SaveImage RgbaImage(int32_t width, int32_t height,
                    std::vector<SaveLayer> layers = {});

struct SaveOptions {
  bool validate = true;
  bool estimate = true;
  // After a failing layer request: go on with the next layer (true) or
  // stop sending layers and finish the write (false).
  bool continueAfterLayerFailure = false;
  bool provideDocumentInfo = true;  // false: documentInfo stays null
  int32_t layerEntryCount = -1;     // entries in the list; -1 = one per layer
  // Called with each layer's index before its requests go out, so that a
  // caller holding the image (not const) can fill that layer's samples only
  // then and release the previous layer's. False stops the sequence as a
  // failing layer does (no more layers, no WriteContinue; WriteFinish goes
  // out) and sets SaveOutcome::preparationFailed.
  std::function<bool(size_t layerIndex)> prepareLayer;
};

struct SaveCall {
  int16_t selector = 0;
  int16_t result = 0;
  std::string message;
};

struct SaveOutcome {
  int16_t result = 0;           // first non-zero result of the sequence
  int16_t failedSelector = 0;   // the selector that gave it (0 = none)
  std::string message;          // the module's message with that result
  int32_t estimatedBytes = 0;   // minDataBytes after EstimateStart
  std::vector<SaveCall> calls;  // every request, in order
  // Requests to fill pixelData, read a channel or resample that reached
  // outside a buffer or the image; the editor refused them.
  int exchangeFaults = 0;
  bool preparationFailed = false;  // SaveOptions::prepareLayer answered false
};

SaveOutcome SaveImageTo(Editor& editor, EditorHandle file,
                        const SaveImage& image,
                        const SaveOptions& options = {});
SaveOutcome SaveImageFile(Editor& editor, const std::string& path,
                          const SaveImage& image,
                          const SaveOptions& options = {});
// Saves into a temporary file and returns its bytes (empty when the file
// could not be made).
std::vector<uint8_t> SaveImageBytes(Editor& editor, const SaveImage& image,
                                    SaveOutcome* outcome = nullptr,
                                    const SaveOptions& options = {});

// The editor's services as the save session installs them (when the hooks
// are empty); tests that wrap a hook call these. Each checks the buffers it
// is given against the blocks the editor granted and answers a request that
// reaches outside them with status -1, counting it in `faults`.
int16_t ReadChannel(Editor& editor, const SaveChannel& channel,
                    const ChannelReadArea* area, const Rect32* toFill,
                    ChannelReadBuffer* buffer, Rect32* filled, int* faults);
int16_t ResampleNamedPixels(Editor& editor, const PixelMap* source,
                            PixelMap* target, Rect16* targetArea,
                            const ResampleCoordinate* table, int* faults);
// Writes the file and the image's description (mode, depth, planes,
// transparency plane, size and its 16-bit copies) into the call block, as the
// editor does before the save requests.
void DescribeSaveImage(HostCallBlock& block, EditorHandle file,
                       const SaveImage& image);
// Fills pixelData with `layer` for the area, planes and strides the module
// set; false (and nothing written) when they reach outside the buffer or the
// image.
bool FillPixelData(Editor& editor, const SaveImage& image,
                   const SaveLayer& layer);

// UTF-8 to UTF-16 as the editor keeps layer names (ill-formed bytes become
// U+FFFD).
std::u16string Utf8ToUtf16Text(const std::string& text);

}  // namespace mirelle::editor
