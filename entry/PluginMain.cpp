// The exported entry point: selector dispatch and the message protocol.
#include "entry/PluginMain.h"

#include <cstring>
#include <new>

#include "document/FileIo.h"
#include "entry/Handlers.h"
#include "entry/ModuleState.h"

namespace mirelle {
namespace {

Result SetNoReserve() {
  State().callBlock->memoryReserve = 0;
  return NoError;
}

Result Nothing() { return NoError; }

Result CheckFile() { return CheckFileHeader() ? NoError : BadFile; }

using Handler = Result (*)();

// Index = selector; null = no handler (the result is left as the editor set it).
constexpr Handler HandlerTable[41] = {
    nullptr,          // 0 is answered before dispatch
    SetNoReserve,     // 1 ReadPrepare
    ReadStart,        // 2
    Nothing,          // 3 ReadContinue
    ReadFinish,       // 4
    SetNoReserve,     // 5 ValidatePrepare
    ValidateStart,    // 6
    Nothing,          // 7 ValidateContinue
    Nothing,          // 8 ValidateFinish
    SetNoReserve,     // 9 EstimatePrepare
    EstimateStart,    // 10
    Nothing,          // 11 EstimateContinue
    Nothing,          // 12 EstimateFinish
    SetNoReserve,     // 13 WritePrepare
    WriteStart,       // 14
    Nothing,          // 15 WriteContinue
    WriteFinish,      // 16
    CheckFile,        // 17
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,             // 18 to 34
    ReadLayerStart,      // 35
    ReadLayerContinue,   // 36
    LayerFinish,         // 37 ReadLayerFinish
    WriteLayerStart,     // 38
    WriteLayerContinue,  // 39
    LayerFinish,         // 40 WriteLayerFinish
};

bool ReleasesSuites(int16_t selector) {
  return selector == 4 || selector == 8 || selector == 12 || selector == 16 ||
         selector == 17;
}

void DeliverMessage(HostCallBlock* callBlock, int16_t* result) {
  const std::string& text = State().errorText;
  if (!text.empty() && callBlock->errorString != nullptr) {
    // Only fixed messages of at most 43 bytes are ever recorded.
    const size_t length = text.size() < 255 ? text.size() : 255;
    callBlock->errorString[0] = uint8_t(length);
    std::memcpy(callBlock->errorString + 1, text.data(), length);
  }
  if (!text.empty()) *result = ErrorTextSet;
}

}  // namespace
}  // namespace mirelle

MIRELLE_EXPORT void PluginMain(int16_t selector, mirelle::HostCallBlock* callBlock,
                               intptr_t* /*data*/, int16_t* result) {
  using namespace mirelle;
  ModuleState& state = State();
  state.errorText.clear();
  if (selector == 0) {
    *result = 0;
    return;
  }
  state.callBlock = callBlock;
  state.suiteAccess = callBlock->suiteAccess;

  // An exception must not cross into the editor: a missing suite or an
  // exhausted heap ends the request with a result code instead.
  try {
    if (selector >= 1 && selector <= 40 && HandlerTable[selector] != nullptr) {
      *result = HandlerTable[selector]();
    }
    DeliverMessage(callBlock, result);
  } catch (const SuiteFailure&) {
    *result = SuiteUnavailable;
  } catch (const std::bad_alloc&) {
    *result = OutOfMemory;
  } catch (...) {
    *result = SuiteUnavailable;
  }
  if (ReleasesSuites(selector)) {
    try {
      ReleaseAllSuites();
    } catch (...) {
    }
  }
}
