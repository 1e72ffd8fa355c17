// File names for exported layers. A layer's name comes from the file, so it
// may hold anything; the names made here stay inside the output folder on
// every system: only ASCII letters, digits, '-', '_' and '.', never a
// leading dot, never a bare device name, and always the layer's index first.
#pragma once

#include <cstddef>
#include <string>

namespace mirelle::tool {

constexpr size_t MaxStemLength = 60;

// The name with every other character (and every run of them) turned into
// one '_', leading and trailing '.', '_' and '-' removed, at most
// MaxStemLength characters; "layer" when nothing is left.
std::string SafeFileStem(const std::string& name);

// "03-Sky_Sea.png": the index padded to the digits of `count` (at least 2).
std::string LayerFileName(size_t index, size_t count, const std::string& name);

}  // namespace mirelle::tool
