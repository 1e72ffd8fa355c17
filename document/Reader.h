#pragma once

#include "entry/ResultCodes.h"

namespace mirelle {

// Walks the file of the current call block into State().document.
Result ReadDocument();

}  // namespace mirelle
