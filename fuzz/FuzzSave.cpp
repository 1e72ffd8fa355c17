// fuzz_save: the input chooses a small document and the editor's refusals
// (SaveRecipe). The document is saved through PluginMain with our editor's
// save session, then the file is reopened; the target checks that nothing
// stays live, that every message is one of the module's own, and, when no
// refusal came into play, what must survive: the layers that were not
// skipped, their names, opacities, visibility and blend keys, the stored
// size, and the pixels of 8-bit RGB layers that were not downscaled.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/SaveSession.h"
#include "entry/PluginMain.h"
#include "fuzz/support/Check.h"
#include "fuzz/support/CheckedOpen.h"
#include "fuzz/support/MemoryFile.h"
#include "fuzz/support/ModuleMessages.h"
#include "fuzz/support/SaveRecipe.h"
#include "host/Protocol.h"

using namespace mirelle;

namespace {

const char* const suiteNames[] = {
    "Velder Buffer Suite for Plug-ins",
    "Velder Handle Suite for Plug-ins",
    "Velder ColorSpace Suite for Plug-ins",
    "3eb7c480-8797-11d1-8da7-00c04fd5f7ee",
};

// Whether the editor's suites fail in this input (FailSuite, NoSuiteAccess).
bool suiteFault = false;

// PluginMain as the editor sees it, with the message check after every
// request of the save session. A suite failure too ends a request with a
// result code: no exception may reach the editor.
void CheckingEntry(int16_t selector, HostCallBlock* block, intptr_t* data,
                   int16_t* result) {
  try {
    PluginMain(selector, block, data, result);
  } catch (...) {
    fuzz::Fail("selector %d let an exception escape", selector);
  }
  const std::string message(
      reinterpret_cast<const char*>(block->errorString) + 1,
      block->errorString[0]);
  FUZZ_CHECK(message.empty() || fuzz::IsModuleMessage(message),
             "selector %d delivered a foreign message \"%s\"", selector,
             message.c_str());
  FUZZ_CHECK(message.empty() == (*result != ErrorTextSet),
             "selector %d: result %d with message \"%s\"", selector, *result,
             message.c_str());
}

// Sets up the editor's refusal.
void InjectFault(const fuzz::SaveRecipe& recipe, editor::Editor& editor) {
  const int64_t k = 1 + int64_t(recipe.faultAt % 200);
  switch (recipe.fault) {
    case fuzz::RefuseOneBuffer:
      editor.RefuseBufferRequest(k);
      break;
    case fuzz::ShrinkOneBuffer:
      editor.ShrinkBufferRequest(k);
      break;
    case fuzz::RefuseBuffersFrom:
      editor.RefuseBuffersFrom(k);
      break;
    case fuzz::LimitBuffers:
      editor.SetBufferLimit(1 + int64_t(recipe.faultAt) * 64);
      break;
    case fuzz::FailConversions:
      editor.convertStatus = -1;
      break;
    case fuzz::FailResampling:
      editor.onResamplePixels = [](const PixelMap*, PixelMap*, Rect16*,
                                   const ResampleCoordinate*,
                                   int32_t) -> int16_t { return -1; };
      break;
    case fuzz::FailSuite:
      suiteFault = true;
      editor.FailSuite(suiteNames[recipe.faultAt % 4], -1);
      break;
    case fuzz::NoSuiteAccess:
      suiteFault = true;
      editor.WithoutSuiteAccess(true);
      break;
    default:
      break;
  }
}

void ClearFault(editor::Editor& editor) {
  for (const char* name : suiteNames) editor.FailSuite(name, 0);
  editor.WithoutSuiteAccess(false);
  editor.convertStatus = 0;
  editor.onResamplePixels = nullptr;
  editor.RefuseBufferRequest(0);
  editor.RefuseBuffersFrom(0);
  editor.ShrinkBufferRequest(0);
  editor.SetBufferLimit(int64_t(64) << 20);
}

void CheckReopened(const editor::SaveImage& image, int32_t entries,
                   const fuzz::CheckedOpen& open, uint32_t linearDodge,
                   uint32_t blendSubtraction) {
  int32_t width = 0;
  int32_t height = 0;
  fuzz::StoredSize(image.width, image.height, &width, &height);
  FUZZ_CHECK(open.result == NoError,
             "reopening a saved file failed: %d at selector %d, \"%s\"",
             open.result, open.failedSelector, open.message.c_str());
  FUZZ_CHECK(open.width == width && open.height == height,
             "saved %d x %d, stored %d x %d, reopened %d x %d", image.width,
             image.height, width, height, open.width, open.height);
  std::vector<size_t> kept;  // indices of the layers that were stored
  for (size_t i = 0; i < image.layers.size(); ++i) {
    const editor::SaveLayer& layer = image.layers[i];
    if (layer.skip || (fuzz::HasEntry(image, entries, i) && layer.skipEntry)) {
      continue;
    }
    kept.push_back(i);
  }
  FUZZ_CHECK(size_t(open.layerCount) == kept.size(),
             "%zu layers saved, %d reopened", kept.size(), open.layerCount);
  FUZZ_CHECK(open.layers.size() == kept.size(), "%zu layers fetched",
             open.layers.size());
  const bool downscaled = width != image.width || height != image.height;
  for (size_t i = 0; i < kept.size(); ++i) {
    const editor::SaveLayer& saved = image.layers[kept[i]];
    const fuzz::CheckedLayer& back = open.layers[i];
    // The writer keeps "&#x" references as they are; they read back as
    // the characters they name.
    if (saved.name.find("&#x") == std::string::npos) {
      FUZZ_CHECK(back.name == editor::Utf8ToUtf16Text(saved.name),
                 "layer %zu: name \"%s\" did not survive", i,
                 saved.name.c_str());
    }
    FUZZ_CHECK(back.visible == saved.visible, "layer %zu: visibility", i);
    // The description keeps every opacity exactly.
    FUZZ_CHECK(back.opacity == saved.opacity,
               "layer %zu: opacity %d came back as %d", i, saved.opacity,
               back.opacity);
    const uint32_t key =
        fuzz::ReopenedBlendKey(saved.blendKey, linearDodge, blendSubtraction);
    FUZZ_CHECK(back.blendKey == key,
               "layer %zu: blend key %08x came back as %08x, not %08x", i,
               saved.blendKey, back.blendKey, key);
    std::vector<uint8_t> expected;
    if (!downscaled &&
        fuzz::ExpectedPixels(image, entries, kept[i], &expected)) {
      FUZZ_CHECK(back.pixels == expected, "layer %zu: pixels differ", i);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::SaveRecipe recipe = fuzz::DecodeRecipe(data, size);
  suiteFault = false;
  editor::Editor editor(&CheckingEntry);
  editor.SetBufferLimit(int64_t(64) << 20);
  const editor::SaveImage image = fuzz::BuildImage(recipe, editor);
  const uint32_t linearDodge = editor.StringToId(LinearDodgeName);
  const uint32_t blendSubtraction = editor.StringToId(SubtractionName);

  fuzz::MemoryFile file;
  const int64_t requestsBefore = editor.BufferRequests();
  InjectFault(recipe, editor);
  editor::SaveOptions options;
  options.continueAfterLayerFailure = (recipe.faultAt & 1) != 0;
  options.layerEntryCount = fuzz::EntryCount(recipe);
  const editor::SaveOutcome outcome =
      editor::SaveImageTo(editor, file.Handle(), image, options);
  const int64_t requests = editor.BufferRequests() - requestsBefore;
  ClearFault(editor);
  if (suiteFault) {
    // Without its suites the module could not give the editor's buffers
    // back: the editor ends the sequence again once its services are back.
    suiteFault = false;
    fuzz::CheckedCall(editor, 40);
    fuzz::CheckedCall(editor, 16);
  }
  FUZZ_CHECK(outcome.exchangeFaults == 0,
             "%d requests of the module reached outside a buffer",
             outcome.exchangeFaults);
  fuzz::CheckNothingLive(editor, "WriteFinish");

  // Did a refusal come into play? Then only robustness is checked.
  const int64_t k = 1 + int64_t(recipe.faultAt % 200);
  bool faulted = false;
  switch (recipe.fault) {
    case fuzz::RefuseOneBuffer:
    case fuzz::ShrinkOneBuffer:
    case fuzz::RefuseBuffersFrom:
      faulted = requests >= k;
      break;
    case fuzz::FailConversions:
      faulted = image.mode != 3 || image.depth != 8;
      break;
    case fuzz::FailResampling: {
      int32_t w = 0, h = 0;
      fuzz::StoredSize(image.width, image.height, &w, &h);
      faulted = w != image.width || h != image.height;
      break;
    }
    case fuzz::LimitBuffers:
    case fuzz::FailSuite:
    case fuzz::NoSuiteAccess:
      faulted = true;
      break;
    default:
      break;
  }

  const std::vector<uint8_t> bytes = file.Bytes();
  fuzz::MemoryFile saved(bytes.data(), bytes.size());
  fuzz::OpenCheckOptions openOptions;
  openOptions.keepPixels = true;
  const fuzz::CheckedOpen open =
      fuzz::RunCheckedOpen(editor, saved.Handle(), openOptions);
  if (faulted) return 0;
  if (outcome.failedSelector == ValidateStart)
    return 0;  // a mode the module refuses
  FUZZ_CHECK(outcome.result == NoError,
             "save of %d x %d mode %d depth %d planes %d failed: %d at "
             "selector %d, \"%s\"",
             image.width, image.height, image.mode, image.depth, image.planes,
             outcome.result, outcome.failedSelector, outcome.message.c_str());
  CheckReopened(image, options.layerEntryCount, open, linearDodge,
                blendSubtraction);
  return 0;
}
