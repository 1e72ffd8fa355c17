// A buffer-suite block released when the owner goes out of scope, so that a
// suite failure (raised as an exception) leaks nothing on its way out.
#pragma once

#include <cstdint>

#include "host/SuiteRegistry.h"

namespace mirelle {

class OwnedBuffer {
 public:
  OwnedBuffer(SuiteRegistry& suites, void* block = nullptr)
      : m_suites(suites), m_block(block) {}
  ~OwnedBuffer() { Reset(); }
  OwnedBuffer(const OwnedBuffer&) = delete;
  OwnedBuffer& operator=(const OwnedBuffer&) = delete;

  uint8_t* Bytes() const { return static_cast<uint8_t*>(m_block); }
  void* Get() const { return m_block; }
  // Hands the block to the caller; the owner holds none afterwards.
  void* Release() {
    void* block = m_block;
    m_block = nullptr;
    return block;
  }
  // Releases the block held (if any) and takes `block`.
  void Reset(void* block = nullptr) {
    void* old = m_block;
    m_block = block;
    if (old == nullptr) return;
    // The buffer suite is held whenever a block exists, so this cannot
    // raise; the guard keeps a destructor from throwing all the same.
    try {
      m_suites.DisposeBuffer(old);
    } catch (...) {
    }
  }

 private:
  SuiteRegistry& m_suites;
  void* m_block;
};

}  // namespace mirelle
