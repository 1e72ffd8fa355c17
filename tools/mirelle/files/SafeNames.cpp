/*
 * Turns a layer's name into a single file name: the bytes are filtered, both ends trimmed and a
 * padded index put in front.
 */
#include "tools/mirelle/files/SafeNames.h"

#include <algorithm>

namespace mirelle::tool {
namespace {

bool Kept(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

bool Trimmed(char c) { return c == '.' || c == '_' || c == '-'; }

}  // namespace

std::string SafeFileStem(const std::string& name) {
  std::string stem;
  for (char c : name) {
    if (Kept(c)) {
      stem += c;
    } else if (stem.empty() || stem.back() != '_') {
      stem += '_';
    }
  }
  size_t first = 0;
  while (first < stem.size() && Trimmed(stem[first])) ++first;
  stem.erase(0, first);
  // Cut before the trailing trim, because shortening can leave a '_' or '.' at the new end.
  if (stem.size() > MaxStemLength) stem.resize(MaxStemLength);
  while (!stem.empty() && Trimmed(stem.back())) stem.pop_back();
  return stem.empty() ? std::string("layer") : stem;
}

std::string LayerFileName(size_t index, size_t count, const std::string& name) {
  // The width is that of the last index: a count of 100 gives 99 and two digits, 101 gives three.
  // A count of 0 must not wrap around.
  const size_t digits =
      std::max<size_t>(2, std::to_string(count > 0 ? count - 1 : 0).size());
  std::string number = std::to_string(index);
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  return number + "-" + SafeFileStem(name) + ".png";
}

}  // namespace mirelle::tool
