// The open and save sequences as a benchmark sends them: every request the
// editor makes, the editor's own part reduced to what an editor holding
// interleaved 8-bit layers does. Shared by the benchmarks and the
// in-process timing program (which also runs in the Windows build).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editor/Editor.h"
#include "editor/SaveSession.h"

namespace mirelle::bench {

// The save requests into `file`, one memcpy of each layer into pixelData.
editor::SaveOutcome SaveByHand(editor::Editor& editor, EditorHandle file,
                               const editor::SaveImage& image);

// ReadPrepare to ReadFinish of the file at `path`, every layer fetched;
// `exchange` sees each canvas (may be empty). False when a request failed;
// `failure` (when given) then names the first and the module's message.
bool OpenByHand(editor::Editor& editor, const std::string& path,
                const std::function<void(const HostCallBlock&)>& exchange,
                std::string* failure = nullptr);

// OpenByHand of `path`, keeping each layer the open delivers as 8-bit RGBA
// in `image`, ready for SaveByHand. False when a request failed.
bool OpenIntoImage(editor::Editor& editor, const std::string& path,
                   editor::SaveImage& image);

}  // namespace mirelle::bench
