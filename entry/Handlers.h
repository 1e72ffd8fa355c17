// Handlers of the selectors that do work, each handed the module's state,
// and the request boundary every request goes through.
#pragma once

#include "entry/ModuleState.h"
#include "host/Protocol.h"

namespace mirelle {

using Handler = Result (*)(ModuleState& state);

// One request as PluginMain answers it, once for every caller (PluginMain,
// the tool's reading): the state's message is cleared first and its host
// made the request's host; `handler` (if any) sets *result; a recorded
// message is delivered (at most 255 bytes into the call block's error
// string, when it has one) with ErrorTextSet; a missing suite, an exhausted
// heap or any other exception ends the request with a result code instead
// of crossing into the caller. The message stays in state.host.messages
// until the next request.
void AnswerRequest(ModuleState& state, Handler handler, int16_t* result);

Result CheckFileHandler(ModuleState& state);
Result ReadStartHandler(ModuleState& state);
Result ReadLayerStartHandler(ModuleState& state);
Result ReadLayerContinueHandler(ModuleState& state);
Result LayerFinishHandler(ModuleState& state);  // both layer Finish requests
Result ReadFinishHandler(ModuleState& state);
bool LoadProfileResource(ModuleState& state, const char* name,
                         const char* extension);

Result ValidateStartHandler(ModuleState& state);
Result EstimateStartHandler(ModuleState& state);
Result WriteStartHandler(ModuleState& state);
Result WriteLayerStartHandler(ModuleState& state);
Result WriteLayerContinueHandler(ModuleState& state);
Result WriteFinishHandler(ModuleState& state);

}  // namespace mirelle
