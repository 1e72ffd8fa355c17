#pragma once

#include "document/Document.h"
#include "document/FileIo.h"
#include "host/Host.h"
#include "host/Protocol.h"

namespace mirelle {

// Walks `file` from its start into `document`; blocks come from `host`'s
// buffer suite, messages go to its recorder.
Result ReadDocument(const CallFile& file, Document& document, Host& host);

}  // namespace mirelle
