#pragma once

#include "document/Document.h"
#include "document/FileIo.h"
#include "host/Protocol.h"

namespace mirelle {

// Writes `document` to `file` from its start.
Result WriteDocument(const CallFile& file, const Document& document);

}  // namespace mirelle
