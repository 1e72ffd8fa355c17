// The protocol vocabulary between the editor and the module, in one place:
// the selectors PluginMain answers, the result codes written through the
// editor's result pointer, the image modes of the call block, four-character
// codes and the table of blend modes as the file stores them. The module,
// our editor, the tool, the fuzz targets, the tests and the benchmarks all
// take these names from here; nothing else defines them.
#pragma once

#include <cstdint>

namespace mirelle {

// ---- Result codes -------------------------------------------------------

using Result = int16_t;

constexpr Result NoError = 0;
constexpr Result ReadFailed = -19;
constexpr Result WriteFailed = -20;
constexpr Result IoFailed = -36;
// The editor's "file not found" (our editor and the tool, never the module).
constexpr Result FileNotFound = -43;
constexpr Result OutOfMemory = -108;
constexpr Result BadFile = -30501;
constexpr Result ErrorTextSet = -30904;
// An editor suite could not be acquired (or no suite access was given).
constexpr Result SuiteUnavailable = -30900;

// ---- Selectors ----------------------------------------------------------

// The first argument of PluginMain. Numbers 18 to 34 have no handler.
enum Selector : int16_t {
  SelectorAbout = 0,  // answered before dispatch
  ReadPrepare = 1,
  ReadStart = 2,
  ReadContinue = 3,
  ReadFinish = 4,
  ValidatePrepare = 5,
  ValidateStart = 6,
  ValidateContinue = 7,
  ValidateFinish = 8,
  EstimatePrepare = 9,
  EstimateStart = 10,
  EstimateContinue = 11,
  EstimateFinish = 12,
  WritePrepare = 13,
  WriteStart = 14,
  WriteContinue = 15,
  WriteFinish = 16,
  CheckFile = 17,
  ReadLayerStart = 35,
  ReadLayerContinue = 36,
  ReadLayerFinish = 37,
  WriteLayerStart = 38,
  WriteLayerContinue = 39,
  WriteLayerFinish = 40,
  SelectorCount = 41,  // one past the highest selector
};

// The selector's name as written above ("ReadStart"), or null for a number
// without a handler (0 included).
constexpr const char* SelectorName(int selector) {
  switch (selector) {
    case ReadPrepare:
      return "ReadPrepare";
    case ReadStart:
      return "ReadStart";
    case ReadContinue:
      return "ReadContinue";
    case ReadFinish:
      return "ReadFinish";
    case ValidatePrepare:
      return "ValidatePrepare";
    case ValidateStart:
      return "ValidateStart";
    case ValidateContinue:
      return "ValidateContinue";
    case ValidateFinish:
      return "ValidateFinish";
    case EstimatePrepare:
      return "EstimatePrepare";
    case EstimateStart:
      return "EstimateStart";
    case EstimateContinue:
      return "EstimateContinue";
    case EstimateFinish:
      return "EstimateFinish";
    case WritePrepare:
      return "WritePrepare";
    case WriteStart:
      return "WriteStart";
    case WriteContinue:
      return "WriteContinue";
    case WriteFinish:
      return "WriteFinish";
    case CheckFile:
      return "CheckFile";
    case ReadLayerStart:
      return "ReadLayerStart";
    case ReadLayerContinue:
      return "ReadLayerContinue";
    case ReadLayerFinish:
      return "ReadLayerFinish";
    case WriteLayerStart:
      return "WriteLayerStart";
    case WriteLayerContinue:
      return "WriteLayerContinue";
    case WriteLayerFinish:
      return "WriteLayerFinish";
    default:
      return nullptr;
  }
}

// ---- Image modes (HostCallBlock::imageMode) -----------------------------

enum ImageMode : int16_t {
  ModeBitmap = 0,
  ModeGray = 1,
  ModeIndexed = 2,
  ModeRgb = 3,
  ModeCmyk = 4,
  ModeHsl = 5,
  ModeHsb = 6,
  ModeMultichannel = 7,
  ModeDuotone = 8,
  ModeLab = 9,
  ModeGray16 = 10,
  ModeRgb48 = 11,
  ModeLab48 = 12,
  ModeCmyk64 = 13,
  ModeDeepMultichannel = 14,
  ModeDuotone16 = 15,
  ModeRgb96 = 16,
  ModeGray32 = 17,
};

// ---- Four-character codes -----------------------------------------------

// Four-character code from text ("Nrml" -> 0x4E726D6C).
constexpr uint32_t FourCharCode(const char (&text)[5]) {
  return (uint32_t(uint8_t(text[0])) << 24) |
         (uint32_t(uint8_t(text[1])) << 16) |
         (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// ---- Blend modes --------------------------------------------------------

// The file stores a blend code 0..8; the editor names a blend mode by a key.
// Codes 5 (linear dodge) and 8 (subtraction) have no fixed key: the editor's
// action-control suite gives theirs at run time (stringToId of the names
// below); their entries in the table are 0. Every other code, and every code
// outside 0..8, reads as "Nrml".
constexpr uint32_t NormalKey = FourCharCode("Nrml");
constexpr int32_t LinearDodgeCode = 5;
constexpr int32_t SubtractionCode = 8;
constexpr int32_t BlendCodeCount = 9;
constexpr const char* LinearDodgeName = "linearDodge";
constexpr const char* SubtractionName = "blendSubtraction";
// Keys by code; codes 5 and 8 are known only at run time.
constexpr uint32_t FixedBlendKeys[BlendCodeCount] = {
    FourCharCode("Nrml"), FourCharCode("Drkn"), FourCharCode("Mltp"),
    FourCharCode("Lghn"), FourCharCode("Scrn"), 0,
    FourCharCode("Ovrl"), FourCharCode("Dfrn"), 0};

}  // namespace mirelle
