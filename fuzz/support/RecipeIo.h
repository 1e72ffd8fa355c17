// The fuzz_save input, read front to back as a list of small choices. The
// same visit function encodes seeds (RecipeWriter) and decodes inputs
// (RecipeReader), so the two never drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirelle::fuzz {

class RecipeReader {
 public:
  RecipeReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // One byte modulo `count`; 0 once the input is used up.
  void Choice(int& value, int count) {
    value = at_ < size_ ? data_[at_++] % count : 0;
  }
  // `bytes` bytes, most significant first; missing bytes count as 0.
  void Number(uint32_t& value, int bytes) {
    value = 0;
    for (int i = 0; i < bytes; ++i) {
      value = (value << 8) | (at_ < size_ ? data_[at_++] : 0);
    }
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class RecipeWriter {
 public:
  void Choice(int& value, int /*count*/) { bytes_.push_back(uint8_t(value)); }
  void Number(uint32_t& value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
      bytes_.push_back(uint8_t(value >> (8 * i)));
    }
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace mirelle::fuzz
