// The exported entry point: selector dispatch and the message protocol.
#include "entry/PluginMain.h"

#include <cstring>
#include <new>

#include "document/FileIo.h"
#include "entry/Handlers.h"
#include "entry/ModuleState.h"

namespace mirelle {
namespace {

Result SetNoReserve(ModuleState& state) {
  state.callBlock->memoryReserve = 0;
  return NoError;
}

Result Nothing(ModuleState&) { return NoError; }

// One row per selector: its handler (null: no handler, the result is left
// as the editor set it) and whether the request releases every held suite
// afterwards (the requests that end a sequence).
struct Dispatch {
  Handler handler = nullptr;
  bool releasesSuites = false;
};

struct DispatchTable {
  Dispatch rows[SelectorCount];
};

// Selectors without a row (0, 18 to 34) have no handler and release nothing.
constexpr DispatchTable Dispatching = [] {
  struct Row {
    Selector selector;
    Dispatch dispatch;
  };
  const Row rows[] = {
      {ReadPrepare, {SetNoReserve, false}},
      {ReadStart, {ReadStartHandler, false}},
      {ReadContinue, {Nothing, false}},
      {ReadFinish, {ReadFinishHandler, true}},
      {ValidatePrepare, {SetNoReserve, false}},
      {ValidateStart, {ValidateStartHandler, false}},
      {ValidateContinue, {Nothing, false}},
      {ValidateFinish, {Nothing, true}},
      {EstimatePrepare, {SetNoReserve, false}},
      {EstimateStart, {EstimateStartHandler, false}},
      {EstimateContinue, {Nothing, false}},
      {EstimateFinish, {Nothing, true}},
      {WritePrepare, {SetNoReserve, false}},
      {WriteStart, {WriteStartHandler, false}},
      {WriteContinue, {Nothing, false}},
      {WriteFinish, {WriteFinishHandler, true}},
      {CheckFile, {CheckFileHandler, true}},
      {ReadLayerStart, {ReadLayerStartHandler, false}},
      {ReadLayerContinue, {ReadLayerContinueHandler, false}},
      {ReadLayerFinish, {LayerFinishHandler, false}},
      {WriteLayerStart, {WriteLayerStartHandler, false}},
      {WriteLayerContinue, {WriteLayerContinueHandler, false}},
      {WriteLayerFinish, {LayerFinishHandler, false}},
  };
  DispatchTable table{};
  for (const Row& row : rows) table.rows[row.selector] = row.dispatch;
  return table;
}();

void DeliverMessage(HostCallBlock* callBlock, const std::string& text) {
  if (callBlock != nullptr && callBlock->errorString != nullptr) {
    // Only fixed messages of at most 43 bytes are ever recorded.
    const size_t length = text.size() < 255 ? text.size() : 255;
    callBlock->errorString[0] = uint8_t(length);
    std::memcpy(callBlock->errorString + 1, text.data(), length);
  }
}

}  // namespace

Result CheckFileHandler(ModuleState& state) {
  return CheckFileHeader(CallFile::Of(*state.callBlock), state.host.messages)
             ? NoError
             : BadFile;
}

void AnswerRequest(ModuleState& state, Handler handler, int16_t* result) {
  MessageRecorder& messages = state.host.messages;
  messages.Clear();
  // An exception must not cross into the editor: a missing suite or an
  // exhausted heap ends the request with a result code instead.
  try {
    if (handler != nullptr) *result = handler(state);
    if (!messages.Empty()) {
      DeliverMessage(state.callBlock, messages.text);
      *result = ErrorTextSet;
    }
  } catch (const SuiteFailure&) {
    *result = SuiteUnavailable;
  } catch (const std::bad_alloc&) {
    *result = OutOfMemory;
  } catch (...) {
    *result = SuiteUnavailable;
  }
}

}  // namespace mirelle

MIRELLE_EXPORT void PluginMain(int16_t selector,
                               mirelle::HostCallBlock* callBlock,
                               intptr_t* /*data*/, int16_t* result) {
  using namespace mirelle;
  ModuleState& state = LoadedModule();
  if (selector == SelectorAbout) {
    state.host.messages.Clear();
    *result = 0;
    return;
  }
  state.callBlock = callBlock;
  state.host.suites.access = callBlock->suiteAccess;

  const bool known = selector >= 0 && selector < SelectorCount;
  const Dispatch dispatch = known ? Dispatching.rows[selector] : Dispatch{};
  AnswerRequest(state, dispatch.handler, result);
  if (dispatch.releasesSuites) {
    try {
      state.host.suites.ReleaseAll();
    } catch (...) {
    }
  }
  // Delivered (or dropped with an exception): no message outlives its
  // request.
  state.host.messages.Clear();
}
