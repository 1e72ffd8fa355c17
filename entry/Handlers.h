// Handlers of the selectors that do work.
#pragma once

#include "entry/ResultCodes.h"

namespace mirelle {

Result ReadStart();
Result ReadLayerStart();
Result ReadLayerContinue();
Result LayerFinish();  // ReadLayerFinish and WriteLayerFinish
Result ReadFinish();
bool LoadProfileResource(const char* name, const char* extension);

Result ValidateStart();
Result EstimateStart();
Result WriteStart();
Result WriteLayerStart();
Result WriteLayerContinue();
Result WriteFinish();

}  // namespace mirelle
