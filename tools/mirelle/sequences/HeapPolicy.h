// How the tool's heap treats the module's large buffers.
#pragma once

namespace mirelle::tool {

// Lets freed canvases and expansion buffers (up to 32 MB each) stay in the
// heap for the next request instead of going back to the system, so that
// an open does not fault in fresh zeroed pages for every layer: a whole
// process otherwise spends a fifth of an open on that. Where the C library
// offers no such setting, nothing changes.
void KeepFreedPixelBuffers();

}  // namespace mirelle::tool
