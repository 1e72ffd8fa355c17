// A small document and the editor's refusals, chosen by the fuzz_save input:
// the raw choices (what the input holds), the editor document made of them,
// and what a reopened file must show.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/SaveSession.h"
#include "fuzz/support/RecipeIo.h"

namespace mirelle::fuzz {

struct ChannelRecipe {
  int present = 1;     // the channel exists when 0 (one in four)
  int boundsKind = 0;  // 0, 1 whole image; 2 smaller; 3 shifted or larger
  uint32_t rows = 0;
  uint32_t columns = 0;
  uint32_t seed = 0;
};

constexpr int MaxNamePieces = 8;

struct LayerRecipe {
  int namePieceCount = 1;
  std::array<int, MaxNamePieces> namePieces{};
  int visible = 1;
  uint32_t opacity = 255;
  int blend = 0;  // index into the blend keys; 10 = customKey
  uint32_t customKey = 0;
  int skip = 1;       // skipLayer when 0 (one in eight)
  int skipEntry = 1;  // the entry's skipEntry when 0
  int pattern = 0;
  uint32_t seed = 0;
  ChannelRecipe mask;
  ChannelRecipe transparency;
};

// The editor's refusals during the save.
enum FaultKind : int {
  RefuseOneBuffer = 0,    // the k-th buffer request
  ShrinkOneBuffer = 1,    // the k-th grant one byte short
  RefuseBuffersFrom = 2,  // every request from the k-th on
  LimitBuffers = 3,       // requests above k x 64 bytes
  FailConversions = 4,    // every colour conversion answers -1
  FailResampling = 5,     // resamplePixels answers -1
  FailSuite = 6,          // one suite cannot be acquired (an exception)
  NoSuiteAccess = 7,      // no suite access at all (an exception)
  NoFault = 8,            // 8 to 11
  FaultChoices = 12,
};

struct SaveRecipe {
  int shape = 0;  // 0-2 tiny, 3-5 up to 300 a side, 6 wide thin, 7 tall thin
  uint32_t sizeA = 0;
  uint32_t sizeB = 0;
  int mode = 0;  // index into the modes; 9 = rawMode
  uint32_t rawMode = 0;
  int depth = 0;         // 8, 8, 16, 32
  int transparency = 1;  // a transparency plane when 1
  int extraPlane = 1;    // one more plane (a spot channel) when 0
  int noEntries = 1;     // a document without layer entries when 0
  ChannelRecipe documentTransparency;
  int layerCount = 1;
  std::vector<LayerRecipe> layers;
  int fault = NoFault;
  uint32_t faultAt = 0;
  // The editor's entry list: 0 or 5-7 one entry per layer; 1-4 only the
  // first 0-3 layers have one (the others find no entry).
  int entryList = 0;
};

template <class Io>
void Visit(Io& io, ChannelRecipe& c) {
  io.Choice(c.present, 4);
  if (c.present != 0) return;
  io.Choice(c.boundsKind, 4);
  io.Number(c.rows, 1);
  io.Number(c.columns, 1);
  io.Number(c.seed, 2);
}

// The pieces layer names are made of (see SaveRecipe.cpp).
int NamePieceCount();

template <class Io>
void Visit(Io& io, LayerRecipe& l) {
  io.Choice(l.namePieceCount, MaxNamePieces + 1);
  for (int i = 0; i < l.namePieceCount; ++i) {
    io.Choice(l.namePieces[size_t(i)], NamePieceCount());
  }
  io.Choice(l.visible, 2);
  io.Number(l.opacity, 1);
  io.Choice(l.blend, 12);
  if (l.blend == 10) io.Number(l.customKey, 4);
  io.Choice(l.skip, 8);
  io.Choice(l.skipEntry, 8);
  io.Choice(l.pattern, 4);
  io.Number(l.seed, 4);
  Visit(io, l.mask);
  Visit(io, l.transparency);
}

template <class Io>
void Visit(Io& io, SaveRecipe& r) {
  io.Choice(r.shape, 8);
  io.Number(r.sizeA, 2);
  io.Number(r.sizeB, 2);
  io.Choice(r.mode, 10);
  if (r.mode == 9) io.Number(r.rawMode, 1);
  io.Choice(r.depth, 4);
  io.Choice(r.transparency, 2);
  io.Choice(r.extraPlane, 4);
  io.Choice(r.noEntries, 8);
  if (r.noEntries == 0) Visit(io, r.documentTransparency);
  io.Choice(r.layerCount, 5);
  r.layers.resize(size_t(r.layerCount));
  for (LayerRecipe& layer : r.layers) Visit(io, layer);
  io.Choice(r.fault, FaultChoices);
  if (r.fault < NoFault) io.Number(r.faultAt, 2);
  io.Choice(r.entryList, 8);
}

SaveRecipe DecodeRecipe(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeRecipe(SaveRecipe recipe);

// The editor document of a recipe; the blend keys of "linearDodge" and
// "blendSubtraction" are the editor's identifiers.
editor::SaveImage BuildImage(const SaveRecipe& recipe, editor::Editor& editor);
// The number of entries in the editor's list (SaveOptions.layerEntryCount).
int32_t EntryCount(const SaveRecipe& recipe);
// Whether the layer at `index` has an entry of its own.
bool HasEntry(const editor::SaveImage& image, int32_t entries, size_t index);
std::string LayerName(const LayerRecipe& layer);

// The stored size after the module's side limits (document/FileFormat.h),
// computed as the module must.
void StoredSize(int32_t width, int32_t height, int32_t* storedWidth,
                int32_t* storedHeight);
// The key a reopened file gives for a saved key.
uint32_t ReopenedBlendKey(uint32_t key, uint32_t linearDodge,
                          uint32_t blendSubtraction);
// The 4-byte pixels of an 8-bit RGB layer after its mask and transparency,
// or false when they cannot be predicted (channels not over the whole
// image, another mode or depth).
bool ExpectedPixels(const editor::SaveImage& image, int32_t entries,
                    size_t index, std::vector<uint8_t>* pixels);

}  // namespace mirelle::fuzz
