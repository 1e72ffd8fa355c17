// Capture conversion: the editor's samples in every admitted mode, depth and
// plane layout to 4-byte pixels; the mask and transparency channels; the
// failures and their messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/ColorConversion.h"
#include "editor/Editor.h"
#include "editor/SaveSession.h"
#include "pixels/CaptureConversion.h"
#include "tests/support/DirectModuleScope.h"

namespace mirelle {
namespace {

using testing::DirectModuleScope;
using Bytes = std::vector<uint8_t>;

// ---- a colour-space suite that logs what the module hands it --------------

struct ConversionLog {
  std::vector<int32_t> spaces;       // convert8: source space per call
  std::vector<int32_t> targets;      // convert8: target space per call
  std::vector<int32_t> counts8;      // convert8: count (as unsigned 16 bits)
  // Copied per call, since the conversion overwrites the colours in place.
  std::vector<Bytes> before;         // convert8: the colours before converting
  int64_t calls16 = 0, calls32 = 0;  // reductions
  std::vector<int16_t> reductionCounts;
  // 0 fails no call, because the number compared with it starts at 1.
  int failConvert8At = 0;  // 1 = the first convert8 call fails
};

// The suite functions are plain function pointers without a context argument, so they find the log
// of the running test through this pointer. The fixture sets it in its constructor and clears it
// in its destructor; a call outside that span would dereference null.
ConversionLog* activeLog = nullptr;

// Records the call and then lets the editor's own conversion do the work, so the pixels under test
// are real results. The target space is only logged, not passed on.
int32_t LoggedConvert8(int32_t space, int32_t target, uint8_t* colors,
                       int16_t count) {
  ConversionLog& log = *activeLog;
  log.spaces.push_back(space);
  log.targets.push_back(target);
  // A count above 32767 arrives negative in the 16-bit parameter: 40000 comes in as -25536, and
  // the cast turns it back into 40000.
  log.counts8.push_back(uint16_t(count));
  log.before.emplace_back(colors, colors + 4 * size_t(uint16_t(count)));
  // The call is already logged here, so the size of the list is its number counted from 1. A
  // failing call returns a nonzero status and leaves the colours unconverted.
  if (int(log.spaces.size()) == log.failConvert8At) return 7;
  return editor::ConvertColorsToRgb(space, colors, count);
}
// Counts the call and keeps its sample count, then forwards to the editor's reduction and returns
// that status unchanged.
int32_t Logged16(const uint16_t* s, uint8_t* b, int16_t n) {
  ++activeLog->calls16;
  activeLog->reductionCounts.push_back(n);
  return editor::Convert16To8(s, b, n);
}
int32_t Logged32(const float* s, uint8_t* b, int16_t n) {
  ++activeLog->calls32;
  activeLog->reductionCounts.push_back(n);
  return editor::Convert32To8(s, b, n);
}

// The initialisers are positional, so the three logging functions must stay at the places of their
// members in ColorSpaceSuite. The other slots are left empty.
const ColorSpaceSuite loggedSuite = {{},       LoggedConvert8, {},
                                     Logged16, nullptr,        Logged32};
// The editor's real table, to which requests for other suites are forwarded. The fixture's
// constructor must set it before the module acquires anything through loggedAccess.
const SuiteAccessTable* editorAccess = nullptr;

// Swaps in the logging suite for the colour-space name only, whatever version is asked for. Other
// names reach the editor, so the module works with its real suites there.
int32_t LoggedAcquire(const char* name, int32_t version, const void** suite) {
  if (std::string(name) == ColorSpaceSuiteName) {
    *suite = &loggedSuite;
    return 0;
  }
  return editorAccess->acquireSuite(name, version, suite);
}
// The logging suite was never acquired from the editor, so its release must not be forwarded
// either; the editor would see a release without a matching acquire.
int32_t LoggedRelease(const char* name, int32_t version) {
  if (std::string(name) == ColorSpaceSuiteName) return 0;
  return editorAccess->releaseSuite(name, version);
}
const SuiteAccessTable loggedAccess = {LoggedAcquire, LoggedRelease};

// ---- fixture ---------------------------------------------------------------

class CaptureConversionTest : public ::testing::Test {
 public:
  // The scope is built on the editor, so the editor member has to be declared, and thereby
  // constructed, before it.
  CaptureConversionTest() : editor(editor::LoadModule()), scope(editor) {
    activeLog = &log;
    editorAccess = editor.Block().suiteAccess;
    // The cast only satisfies the pointer's type. The table is a const object, so nothing may
    // write through this pointer.
    scope.Suites().access = const_cast<SuiteAccessTable*>(&loggedAccess);
  }
  // Suites are released while the logging table is still installed, so that each release passes
  // through the same table as its acquire. Only then does the editor's table return. The buffer
  // check makes every test of this fixture a leak test as well.
  ~CaptureConversionTest() override {
    scope.Suites().ReleaseAll();
    scope.Suites().access = editor.Block().suiteAccess;
    EXPECT_EQ(editor.LiveBuffers(), 0);
    activeLog = nullptr;
  }

  // The image the editor is saving; `samples8` are 8-bit sample values that
  // are delivered at `depth` (16-bit and 32-bit values that reduce back to
  // the same bytes).
  void Image(int16_t mode, int16_t depth, int16_t planes, int32_t transparency,
             int32_t width, int32_t height, const Bytes& samples8) {
    HostCallBlock& b = editor.Block();
    b.imageMode = mode;
    b.depth = depth;
    b.planes = planes;
    b.transparencyPlane = transparency;
    b.imageWidth = width;
    b.imageHeight = height;
    // Without a documentInfo no mask or transparency channel applies. A test that wants channels
    // must therefore set documentInfo and layerIndex after this call, as Layers does.
    b.documentInfo = nullptr;
    b.layerIndex = 0;
    exchange.clear();
    for (uint8_t v : samples8) {
      if (depth == 16) {
        // Full scale at 16 bits is 32768 here, not 65535, and adding 127 before the division
        // rounds to the nearest value. 255 becomes 32768, and 10 becomes 327807 / 255 = 1285. The
        // bytes are stored low one first.
        const uint16_t wide = uint16_t((v * 32768 + 127) / 255);
        exchange.insert(exchange.end(), {uint8_t(wide), uint8_t(wide >> 8)});
      } else if (depth == 32) {
        // Full scale at 32 bits is 1.0: 255 becomes 1.0 and 51 becomes 0.2.
        const float f = v / 255.0f;
        uint8_t bytes[4];
        std::memcpy(bytes, &f, 4);
        exchange.insert(exchange.end(), bytes, bytes + 4);
      } else {
        exchange.push_back(v);
      }
    }
    // The call block borrows the memory of `exchange`, so the pointer holds until the next call
    // refills that vector.
    b.pixelData = exchange.empty() ? nullptr : exchange.data();
  }

  // Copies the pixels out and gives the module's buffer back at once, so that no test has to
  // release it. An empty result means that the conversion failed. The buffer has no length of its
  // own; it is taken to hold 4 bytes for each image pixel.
  Bytes Convert() {
    uint8_t* pixels = ConvertLayerPixels(editor.Block(), scope.host);
    if (pixels == nullptr) return {};
    const HostCallBlock& b = editor.Block();
    Bytes out(pixels,
              pixels + size_t(b.imageWidth) * size_t(b.imageHeight) * 4);
    scope.Suites().DisposeBuffer(pixels);
    return out;
  }

  editor::Editor editor;
  DirectModuleScope scope;
  ConversionLog log;
  Bytes exchange;
};

// ---- packing by mode x depth x planes ---------------------------------------

struct PackCase {
  const char* what;
  int16_t mode;
  int16_t planes;
  // Index of the transparency plane within the pixel; 0 means that there is none.
  int32_t transparency;
  Bytes pixel;          // one pixel's 8-bit samples
  int32_t space;        // expected convert8 source space (-1: no convert8)
  Bytes beforeConvert;  // expected bytes handed to convert8
};

// Expected pixels are transparency first, then three colour bytes. Each layout runs at all three
// depths with the same expectation, because the samples reduce to the same bytes.
TEST_F(CaptureConversionTest, PacksEveryModeDepthAndPlaneLayout) {
  const PackCase cases[] = {
      {"RGB with transparency", 3, 4, 3, {10, 20, 30, 40}, -1, {}},
      {"RGB without", 3, 3, 0, {10, 20, 30}, -1, {}},
      {"RGB, transparency after a spot plane",
       3,
       5,
       4,
       {10, 20, 30, 99, 40},
       -1,
       {}},
      {"RGB, transparency first", 3, 4, 1, {10, 20, 30, 40}, -1, {}},
      {"gray with transparency", 1, 2, 1, {77, 200}, 4, {0, 0, 0, 77}},
      {"gray without", 1, 1, 0, {77}, 4, {0, 0, 0, 77}},
      {"CMYK with transparency",
       4,
       5,
       4,
       {11, 22, 33, 44, 55},
       2,
       {11, 22, 33, 44}},
      {"CMYK without", 4, 4, 0, {11, 22, 33, 44}, 2, {11, 22, 33, 44}},
      {"HSL", 5, 4, 3, {1, 2, 3, 9}, 5, {0, 1, 2, 3}},
      {"HSB", 6, 3, 0, {1, 2, 3}, 1, {0, 1, 2, 3}},
      {"Lab", 9, 4, 3, {200, 128, 128, 250}, 3, {0, 200, 128, 128}},
      {"mode outside the table", 18, 4, 3, {5, 6, 7, 8}, 0, {0, 0, 0, 0}},
  };
  for (const PackCase& c : cases) {
    for (int16_t depth : {8, 16, 32}) {
      SCOPED_TRACE(std::string(c.what) + ", depth " + std::to_string(depth));
      log = ConversionLog();
      Bytes samples;  // 3 x 2 pixels, all alike
      for (int i = 0; i < 6; ++i)
        samples.insert(samples.end(), c.pixel.begin(), c.pixel.end());
      Image(c.mode, depth, c.planes, c.transparency, 3, 2, samples);
      const Bytes out = Convert();
      ASSERT_EQ(out.size(), 24u);

      // Without a transparency plane the pixel is opaque, 255. The plane may lie anywhere after
      // the first, and the colours still come from planes 0 to 2: with the samples 10, 20, 30, 40
      // and plane 1, the pixel is 20, 10, 20, 30.
      const uint8_t transparency =
          c.transparency == 0 ? 255 : c.pixel[size_t(c.transparency)];
      Bytes expected;
      if (c.space < 0) {
        expected = {transparency, c.pixel[0], c.pixel[1], c.pixel[2]};
        EXPECT_TRUE(log.spaces.empty());
      } else {
        // One convert8 call per row, to the stored space, with the whole row.
        ASSERT_EQ(log.spaces.size(), 2u);
        for (size_t row = 0; row < 2; ++row) {
          EXPECT_EQ(log.spaces[row], c.space);
          EXPECT_EQ(log.targets[row], 0);
          EXPECT_EQ(log.counts8[row], 3);
          // All pixels are alike, so the first colour of the row stands for the rest. Where a
          // space has fewer than four components they sit at the end: gray 77 is handed over as 0,
          // 0, 0, 77, while CMYK fills all four bytes.
          EXPECT_EQ(Bytes(log.before[row].begin(), log.before[row].begin() + 4),
                    c.beforeConvert);
        }
        Bytes converted = c.beforeConvert;
        editor::ConvertColorsToRgb(c.space, converted.data(), 1);
        // Byte 0 of the converted colour is dropped in favour of the transparency. This can only
        // happen after converting, since for CMYK that byte carries a colour component, 11 in the
        // case above.
        expected = {transparency, converted[1], converted[2], converted[3]};
      }
      for (size_t p = 0; p < 6; ++p) {
        EXPECT_EQ(Bytes(out.begin() + 4 * p, out.begin() + 4 * p + 4), expected)
            << "pixel " << p;
      }
      // The reductions: one call per pixel, each with the count `planes`.
      EXPECT_EQ(log.calls16, depth == 16 ? 6 : 0);
      EXPECT_EQ(log.calls32, depth == 32 ? 6 : 0);
      // The count includes the planes that are not colours, so the five-plane RGB layout reduces 5
      // samples per pixel, the spot plane among them.
      for (int16_t n : log.reductionCounts) EXPECT_EQ(n, c.planes);
    }
  }
}

// Every pixel differs from the others, so a swapped row, column or plane shows up. Pixel 11 has
// the samples 11, 111, 211 and 244 and must come out as 244, 11, 111, 211.
TEST_F(CaptureConversionTest, RgbPixelsKeepTheirPlaceInTheImage) {
  Bytes samples;
  for (uint8_t i = 0; i < 12; ++i)
    samples.insert(samples.end(),
                   {i, uint8_t(i + 100), uint8_t(i + 200), uint8_t(255 - i)});
  Image(3, 8, 4, 3, 4, 3, samples);
  const Bytes out = Convert();
  ASSERT_EQ(out.size(), 48u);
  for (uint8_t i = 0; i < 12; ++i) {
    EXPECT_EQ(Bytes(out.begin() + 4 * i, out.begin() + 4 * i + 4),
              (Bytes{uint8_t(255 - i), i, uint8_t(i + 100), uint8_t(i + 200)}));
  }
}

TEST_F(CaptureConversionTest, RowsWiderThanTheConvertCountGoInPieces) {
  // 40000 fits 16 bits only unsigned; 70000 needs two calls.
  for (int32_t width : {40000, 70000}) {
    SCOPED_TRACE(width);
    log = ConversionLog();
    Bytes samples(static_cast<size_t>(width));
    // The values wrap at 256 and change from column to column, so a second piece that starts at
    // the wrong column gives wrong grays.
    for (int32_t x = 0; x < width; ++x) samples[size_t(x)] = uint8_t(x * 7);
    Image(1, 8, 1, 0, width, 1, samples);
    const Bytes out = Convert();
    ASSERT_EQ(out.size(), size_t(width) * 4);
    int64_t covered = 0;
    for (int32_t count : log.counts8) covered += count;
    EXPECT_EQ(covered, width);
    // One call can cover at most 65535 colours, the largest unsigned 16-bit count. 70000 is above
    // that and is split, while 40000 still goes in one call.
    EXPECT_EQ(log.spaces.size(), width > 65535 ? 2u : 1u);
    // Checks a sample of the columns. For the width 70000 they run up to 69790, so some of them,
    // such as 65802, lie beyond the first 65535 colours.
    for (int32_t x = 0; x < width; x += 997) {
      const uint8_t g = uint8_t(x * 7);
      EXPECT_EQ(Bytes(out.begin() + 4 * x, out.begin() + 4 * x + 4),
                (Bytes{255, g, g, g}))
          << x;
    }
  }
}

// ---- failures
// ----------------------------------------------------------------

TEST_F(CaptureConversionTest, FailuresRecordTheirMessage) {
  struct FailureCase {
    const char* what;
    int16_t mode, depth, planes;
    int32_t transparency;
    // Sets up the failure just before the conversion. It is null where the plane layout alone has
    // to make the conversion fail.
    std::function<void(editor::Editor&, ConversionLog&)> arrange;
    const char* message;
  };
  // Request 1 is the buffer for the 8-bit samples, asked for even when the input has 8 bits
  // already, and request 2 is the pixel buffer. The cases share one editor, so these numbers count
  // from the moment of arranging. Valid transparency planes for a four-plane pixel end at 3, hence
  // the failing 4.
  const FailureCase cases[] = {
      {"no 8-bit buffer", 3, 8, 4, 3,
       [](editor::Editor& e, ConversionLog&) { e.RefuseBufferRequest(1); },
       "not enough memory for 8Bit data"},
      {"8-bit buffer granted smaller", 3, 16, 4, 3,
       [](editor::Editor& e, ConversionLog&) { e.ShrinkBufferRequest(1); },
       "not enough memory for 8Bit data"},
      {"no pixel buffer", 3, 8, 4, 3,
       [](editor::Editor& e, ConversionLog&) { e.RefuseBufferRequest(2); },
       "cannot convert layer data"},
      {"no pixel buffer, converted mode", 9, 8, 3, 0,
       [](editor::Editor& e, ConversionLog&) { e.RefuseBufferRequest(2); },
       "cannot convert layer data"},
      {"convert8 fails on the second row", 4, 8, 4, 0,
       [](editor::Editor&, ConversionLog& l) { l.failConvert8At = 2; },
       "cannot convert layer data"},
      {"too few planes for RGB", 3, 8, 2, 0, nullptr,
       "cannot convert layer data"},
      {"too few planes for CMYK", 4, 8, 3, 0, nullptr,
       "cannot convert layer data"},
      {"transparency outside the pixel", 3, 8, 4, 4, nullptr,
       "cannot convert layer data"},
      {"negative transparency plane", 1, 8, 2, -1, nullptr,
       "cannot convert layer data"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    log = ConversionLog();
    Image(c.mode, c.depth, c.planes, c.transparency, 3, 3,
          Bytes(size_t(9 * c.planes), 100));
    // Has to follow the reset of the log above, which would otherwise clear failConvert8At again.
    if (c.arrange) c.arrange(editor, log);
    EXPECT_EQ(ConvertLayerPixels(editor.Block(), scope.host), nullptr);
    EXPECT_EQ(scope.TakeMessage(), c.message);
    // Whatever was granted before the failure must have been given back, such as the 8-bit buffer
    // when the pixel buffer is refused.
    EXPECT_EQ(editor.LiveBuffers(), 0);
    if (c.arrange && log.failConvert8At == 2) {
      EXPECT_EQ(log.spaces.size(), 2u);  // later rows are not converted
    }
  }
}

// The widest and tallest image a call block can describe: the samples'
// bytes pass 64 bits and are refused without a request to the editor, also
// when there are no planes and only the packed pixels' bytes are that large.
TEST_F(CaptureConversionTest, ByteCountsBeyond64BitsAreRefused) {
  struct Case {
    const char* what;
    int16_t mode, planes;
    const char* message;
    int64_t requestsMade;
  };
  const Case cases[] = {
      {"RGB, four planes", 3, 4, "not enough memory for 8Bit data", 0},
      {"CMYK, five planes", 4, 5, "not enough memory for 8Bit data", 0},
      // No samples: the 8-bit buffer of 0 bytes is asked for.
      {"a mode outside the table, no planes", 18, 0,
       "cannot convert layer data", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Width times height is about 4.6e18 and still fits a signed 64-bit integer; times four it is
    // about 1.8e19 and does not. Only 16 samples exist, so the refusal has to come before any
    // pixel is read.
    Image(c.mode, 8, c.planes, 0, INT32_MAX, INT32_MAX, Bytes(16, 1));
    // The editor counts requests across all cases, so only the difference belongs to this one.
    const int64_t requests = editor.BufferRequests();
    EXPECT_EQ(ConvertLayerPixels(editor.Block(), scope.host), nullptr);
    EXPECT_EQ(scope.TakeMessage(), c.message);
    EXPECT_EQ(editor.BufferRequests() - requests, c.requestsMade);
    EXPECT_EQ(editor.LiveBuffers(), 0);
  }
}

// Depth 8 is left out because it calls no reduction, so there is nothing to fail.
TEST_F(CaptureConversionTest, AFailingReductionEndsTheLoop) {
  for (int16_t depth : {16, 32}) {
    SCOPED_TRACE(depth);
    Image(3, depth, 4, 3, 5, 4, Bytes(80, 9));
    // The suite's reductions answer a status; the editor's own suite is the
    // one that can be told to fail.
    scope.Suites().access = editor.Block().suiteAccess;
    // Lets go of suites already held, so that the conversion acquires them through the table just
    // installed.
    scope.Suites().ReleaseAll();
    editor.convertStatus = 3;
    EXPECT_EQ(ConvertLayerPixels(editor.Block(), scope.host), nullptr);
    EXPECT_EQ(scope.TakeMessage(), "cannot convert to 8Bit");
    EXPECT_EQ(editor.LiveBuffers(), 0);
    // Cleared so that the status does not outlast the conversion it was meant for.
    editor.convertStatus = 0;
  }
}

TEST_F(CaptureConversionTest, TheFirstMessageWins) {
  Image(3, 8, 4, 3, 2, 2, Bytes(16, 1));
  // Every request fails from the first one on, so later steps cannot succeed either. The message
  // of the first failure must still be the one that remains.
  editor.RefuseBuffersFrom(1);
  EXPECT_EQ(ConvertLayerPixels(editor.Block(), scope.host), nullptr);
  EXPECT_EQ(scope.TakeMessage(), "not enough memory for 8Bit data");
}

// ---- mask and transparency -------------------------------------------------

class ChannelTest : public CaptureConversionTest {
 public:  // the case tables arrange these
  // Everything starts zeroed, which means no layer entries and no channels until a test links
  // them. The read hook sits between the module and the editor's ReadChannel: it records what was
  // asked, lets the real read run, and can then spoil its outcome.
  ChannelTest() {
    info.reset(new DocumentInfo());
    std::memset(info.get(), 0, sizeof(DocumentInfo));
    std::memset(entries, 0, sizeof(entries));
    std::memset(descriptors, 0, sizeof(descriptors));
    editor.onReadPixels = [this](EditorHandle port, const ChannelReadArea* area,
                                 const Rect32* toFill,
                                 ChannelReadBuffer* buffer,
                                 Rect32* filled) -> int16_t {
      ++reads;
      // The port is the address of the SaveChannel that Channel stored in the descriptor.
      const auto* channel = static_cast<const editor::SaveChannel*>(port);
      // Only the far edges are compared with the channel's bounds, because the module's buffer
      // starts at row and column 0 rather than at the channel's own corner.
      if (area->sourceRect.bottom != channel->bounds.bottom ||
          area->targetRect.right != channel->bounds.right) {
        ADD_FAILURE() << "read area differs from the bounds";
      }
      lastBufferBytes = editor.BufferSize(buffer->data);
      lastRowBits = buffer->rowBits;
      const int16_t status = editor::ReadChannel(editor, *channel, area, toFill,
                                                 buffer, filled, &faults);
      // The samples have been delivered in full; only the reported rectangle is a row short. The
      // module has to notice this from `filled`, as the status still says success.
      if (shortenFilled) filled->bottom -= 1;
      // An injected status replaces the real one only after the read, so the buffer may hold data
      // although the read counts as failed.
      return readStatus != 0 ? readStatus : status;
    };
  }
  ~ChannelTest() override { EXPECT_EQ(faults, 0); }

  // A channel of one value over `bounds`.
  ChannelDescriptor* Channel(int slot, Rect32 bounds, uint8_t value) {
    editor::SaveChannel& c = channels[slot];
    c.bounds = bounds;
    const int64_t rows = int64_t(bounds.bottom) - bounds.top;
    const int64_t columns = int64_t(bounds.right) - bounds.left;
    // The product is formed only when both sides are positive. Inverted bounds such as 0, 0, -3, 4
    // give no bytes instead of a negative count turned into a huge size.
    c.bytes.assign(rows > 0 && columns > 0 ? size_t(rows * columns) : 0, value);
    // The descriptor points into the fixture's own array. Using a slot again therefore changes the
    // channel for every entry that still refers to it.
    descriptors[slot].port = &c;
    descriptors[slot].bounds = bounds;
    return &descriptors[slot];
  }

  // Opaque-by-`t` RGB pixels of w x h, the documentInfo with one entry per
  // layer, and the layer `index` current.
  void Layers(int32_t w, int32_t h, uint8_t t, int entryCount, int32_t index) {
    Bytes samples;
    for (int32_t i = 0; i < w * h; ++i)
      samples.insert(samples.end(), {1, 2, 3, t});
    // Comes before the lines that set documentInfo and layerIndex, since Image resets both.
    Image(3, 8, 4, 3, w, h, samples);
    for (int i = 0; i < entryCount; ++i) {
      // Only the links are rewritten. Channels that an earlier call attached to an entry stay
      // attached, and a test may rely on that.
      entries[i].nextEntry = i + 1 < entryCount ? &entries[i + 1] : nullptr;
    }
    info->layerEntries = entryCount > 0 ? &entries[0] : nullptr;
    editor.Block().documentInfo = info.get();
    editor.Block().layerIndex = index;
  }

  // Transparency is the first of each pixel's four bytes. A failed conversion gives an empty list,
  // which then differs from the expected values.
  std::vector<uint8_t> Transparencies() {
    const Bytes out = Convert();
    std::vector<uint8_t> t;
    for (size_t i = 0; i < out.size(); i += 4) t.push_back(out[i]);
    return t;
  }

  std::unique_ptr<DocumentInfo> info;
  LayerEntry entries[3];
  ChannelDescriptor descriptors[4];
  editor::SaveChannel channels[4];
  int reads = 0;
  int faults = 0;
  int16_t readStatus = 0;
  bool shortenFilled = false;
  int64_t lastBufferBytes = 0;
  int32_t lastRowBits = 0;
};

// The mask is applied first, then the transparency, and each step divides by 255 and drops the
// fraction. For 3, 128, 170 the first step gives 384 / 255 = 1 and the second 170 / 255 = 0.
// Multiplying all three before dividing would give 1, so this case tells the two ways apart.
TEST_F(ChannelTest, MaskThenTransparencyWithTruncation) {
  struct Case {
    uint8_t t, mask, transparency, expected;
  };
  const Case cases[] = {
      {255, 128, 255, 128}, {255, 128, 128, 64},  {3, 128, 170, 0},
      {1, 254, 255, 0},     {200, 255, 255, 200}, {200, 0, 255, 0},
      {128, 255, 128, 64},  {255, 255, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.t) << " " << int(c.mask) << " "
                                      << int(c.transparency));
    Layers(3, 2, c.t, 1, 0);
    entries[0].maskChannel = Channel(0, {0, 0, 2, 3}, c.mask);
    entries[0].transparencyChannel = Channel(1, {0, 0, 2, 3}, c.transparency);
    EXPECT_EQ(Transparencies(), std::vector<uint8_t>(6, c.expected));
    EXPECT_EQ(lastBufferBytes, 6);
    // A row of three 8-bit samples is 24 bits, without padding.
    EXPECT_EQ(lastRowBits, 24);
  }
}

// A mask of 0 makes the pixels fully transparent, yet their colours must survive and not be
// multiplied or cleared.
TEST_F(ChannelTest, TheColourBytesAreNeverChanged) {
  Layers(2, 2, 255, 1, 0);
  entries[0].maskChannel = Channel(0, {0, 0, 2, 2}, 0);
  const Bytes out = Convert();
  EXPECT_EQ(out, (Bytes{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
}

TEST_F(ChannelTest, WhichChannelsAreTaken) {
  // documentInfo null: no channel at all.
  Layers(2, 1, 200, 1, 0);
  entries[0].maskChannel = Channel(0, {0, 0, 1, 2}, 128);
  // Layers has just set the pointer, so it is cleared afterwards. The mask is still attached to
  // the entry but can no longer be reached.
  editor.Block().documentInfo = nullptr;
  EXPECT_EQ(Transparencies(), std::vector<uint8_t>(2, 200));
  EXPECT_EQ(reads, 0);

  // No layer entries: no mask, the document's transparency.
  Layers(2, 1, 200, 0, 0);
  // 200 * 128 / 255 is 100 after truncation. This channel stays set for the rest of the test, so
  // the next step also shows that it is ignored once entries exist.
  info->documentTransparency = Channel(2, {0, 0, 1, 2}, 128);
  EXPECT_EQ(Transparencies(), std::vector<uint8_t>(2, 100));
  EXPECT_EQ(reads, 1);

  // Index past the end of the list: neither mask nor transparency (the
  // document's transparency is not used while entries exist).
  reads = 0;
  // Two entries have the indexes 0 and 1, so index 2 runs off the end of the list.
  Layers(2, 1, 200, 2, 2);
  entries[0].maskChannel = Channel(0, {0, 0, 1, 2}, 128);
  entries[1].transparencyChannel = Channel(1, {0, 0, 1, 2}, 128);
  EXPECT_EQ(Transparencies(), std::vector<uint8_t>(2, 200));
  EXPECT_EQ(reads, 0);

  // The entry of index 1, and a negative index takes the first entry.
  Layers(2, 1, 200, 2, 1);
  // The channels attached above are still in place: entry 1 has only a transparency and entry 0
  // only a mask. Both give 100, the first for index 1 and the second for index -4.
  EXPECT_EQ(Transparencies(), std::vector<uint8_t>(2, 100));
  Layers(2, 1, 200, 2, -4);
  EXPECT_EQ(Transparencies(), std::vector<uint8_t>(2, 100));
}

// A channel that fails is skipped and the conversion still succeeds. The transparency stays 90,
// where applying the mask would give 90 * 10 / 255 = 3, and no message is recorded.
TEST_F(ChannelTest, ChannelsThatCannotBeReadAreLeftOut) {
  struct Case {
    const char* what;
    std::function<void(ChannelTest&)> arrange;
    int expectedReads;
  };
  const Case cases[] = {
      {"filled one row short", [](ChannelTest& t) { t.shortenFilled = true; },
       1},
      {"read fails", [](ChannelTest& t) { t.readStatus = -1; }, 1},
      {"no channel buffer",
       [](ChannelTest& t) { t.editor.RefuseBufferRequest(3); }, 0},
      {"channel buffer granted smaller",
       [](ChannelTest& t) { t.editor.ShrinkBufferRequest(3); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so what the previous case injected has to be undone first.
    reads = 0;
    shortenFilled = false;
    readStatus = 0;
    Layers(3, 2, 90, 1, 0);
    entries[0].maskChannel = Channel(0, {0, 0, 2, 3}, 10);
    c.arrange(*this);  // requests: 8-bit samples, pixels, then the channel
    EXPECT_EQ(Transparencies(), std::vector<uint8_t>(6, 90));
    EXPECT_EQ(reads, c.expectedReads);
    EXPECT_EQ(scope.TakeMessage(), "");
  }
}

TEST_F(ChannelTest, ChannelsArePlacedByTheirBoundsAndClippedToTheImage) {
  struct Case {
    const char* what;
    // In the order top, left, bottom, right; bottom and right are exclusive.
    Rect32 bounds;
    std::vector<uint8_t> expected;  // 4 x 3 image, row by row
    int expectedReads;
  };
  // The halved value is 200 * 128 / 255, truncated to 100.
  const uint8_t o = 200, h = 100;  // untouched, halved
  // Bounds that are empty, inverted or start at a negative row or column are dropped before any
  // read. Bounds wholly beyond the image are still read once but touch no pixel. The inner area 1,
  // 2, 3, 4 covers rows 1 and 2 in columns 2 and 3.
  const Case cases[] = {
      {"whole image", {0, 0, 3, 4}, std::vector<uint8_t>(12, h), 1},
      {"inner area", {1, 2, 3, 4}, {o, o, o, o, o, o, h, h, o, o, h, h}, 1},
      {"reaching past the right and bottom",
       {1, 1, 10, 9},
       {o, o, o, o, o, h, h, h, o, h, h, h},
       1},
      {"narrower than the image",
       {0, 0, 3, 2},
       {h, h, o, o, h, h, o, o, h, h, o, o},
       1},
      {"outside the image", {5, 5, 8, 8}, std::vector<uint8_t>(12, o), 1},
      {"starting above the image",
       {-1, 0, 3, 4},
       std::vector<uint8_t>(12, o),
       0},
      {"starting left of the image",
       {0, -2, 3, 4},
       std::vector<uint8_t>(12, o),
       0},
      {"empty", {2, 2, 2, 4}, std::vector<uint8_t>(12, o), 0},
      {"inverted", {0, 0, -3, 4}, std::vector<uint8_t>(12, o), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reads = 0;
    Layers(4, 3, o, 1, 0);
    entries[0].transparencyChannel = Channel(1, c.bounds, 128);
    EXPECT_EQ(Transparencies(), c.expected);
    EXPECT_EQ(reads, c.expectedReads);
    if (c.expectedReads > 0) {
      // The buffer covers rows 0 to bottom and columns 0 to right.
      EXPECT_EQ(lastBufferBytes, int64_t(c.bounds.bottom) * c.bounds.right);
      // Clipping to the image does not shrink the read: the bounds 1, 1, 10, 9 take 90 bytes in
      // rows of 72 bits, though the image is only 4 x 3.
      EXPECT_EQ(lastRowBits, c.bounds.right * 8);
    }
  }
}

}  // namespace
}  // namespace mirelle
