#pragma once

#include "entry/ResultCodes.h"

namespace mirelle {

// Writes State().document to the file of the current call block.
Result WriteDocument();

}  // namespace mirelle
