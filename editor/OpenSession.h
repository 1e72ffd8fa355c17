// The editor's open sequence: CheckFile, ReadPrepare, ReadStart, each layer
// (ReadLayerStart, ReadLayerContinue with pixelExchange, ReadLayerFinish),
// ReadContinue, ReadFinish.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/Editor.h"

namespace mirelle::editor {

struct OpenedLayer {
  std::string name;  // UTF-8, from the module's UTF-16 layerName
  bool visible = true;
  uint8_t opacity = 255;
  uint32_t blendKey = 0;
  // width x height pixels of 4 bytes: transparency, red, green, blue.
  std::vector<uint8_t> pixels;
};

struct OpenedImage {
  int16_t result = 0;          // first non-zero result of the sequence
  int16_t failedSelector = 0;  // the selector that gave it (0 = none)
  std::string message;         // the module's message, if any
  int32_t width = 0;
  int32_t height = 0;
  int16_t mode = 0;
  int16_t depth = 0;
  int16_t planes = 0;
  int32_t transparencyPlane = 0;
  std::vector<uint8_t> iccProfile;  // the profile handed over, if any
  std::vector<OpenedLayer> layers;
};

struct OpenOptions {
  bool checkFirst = true;   // run CheckFile (17) before the sequence
  bool wantProfile = true;  // iccProfileWanted
  bool keepImageSize = false;
};

// What a streamed open does at each step, so that a consumer holds at most
// the layer in hand: every member may be empty.
struct OpenStream {
  // After ReadStart, with the image described (no layers yet) and the count
  // the module gave; false stops before any layer is asked for.
  std::function<bool(const OpenedImage& image, int32_t layerCount)> started;
  // After ReadLayerStart: whether this layer's pixels are asked for
  // (ReadLayerContinue); empty: every layer's.
  std::function<bool(int32_t index, const OpenedLayer& layer)> wantPixels;
  // During pixelExchange: the image's width x height pixels of 4 bytes
  // (transparency, red, green, blue), valid during the call only; the
  // module's own canvas when its layout is that one, so nothing is copied.
  // false stops after this layer.
  std::function<bool(int32_t index, const OpenedLayer& layer,
                     const uint8_t* pixels)>
      pixels;
};

// The sequence with each layer handed to `stream` as it arrives; the layers
// of the result carry their properties and no pixels. A stop asked by the
// stream is no failure: the sequence ends with ReadFinish.
OpenedImage StreamImage(Editor& editor, EditorHandle file,
                        const OpenStream& stream,
                        const OpenOptions& options = {});
OpenedImage StreamImageFile(Editor& editor, const std::string& path,
                            const OpenStream& stream,
                            const OpenOptions& options = {});

// Runs the sequence on an open file; ReadFinish runs even after a failure.
OpenedImage OpenImage(Editor& editor, EditorHandle file,
                      const OpenOptions& options = {});
OpenedImage OpenImageFile(Editor& editor, const std::string& path,
                          const OpenOptions& options = {});
OpenedImage OpenImageBytes(Editor& editor, const std::vector<uint8_t>& bytes,
                           const OpenOptions& options = {});

}  // namespace mirelle::editor
