// The save sequence: WriteStart, the layer requests and WriteFinish.
#include "entry/Handlers.h"
#include "entry/ModuleState.h"

namespace mirelle {

// Placeholders until the save sequence lands.
Result WriteStart() { return NoError; }
Result WriteLayerStart() { return NoError; }
Result WriteLayerContinue() { return NoError; }
Result WriteFinish() { return NoError; }

}  // namespace mirelle
