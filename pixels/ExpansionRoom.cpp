#include "pixels/ExpansionRoom.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace mirelle {

uint8_t* ExpansionRoom::Reserve(size_t needed, size_t wished, size_t kept) {
  if (m_size >= std::max(needed, wished)) return m_bytes.get();
  if (kept > 0) {
    if (m_size >= needed) return m_bytes.get();  // the wish had its chance
    wished = 0;
  } else {
    // Nothing to carry over: the old block goes first, so that the heap
    // never holds both.
    Release();
  }
  std::unique_ptr<uint8_t[]> larger;
  size_t size = needed;
  if (wished > needed) {
    larger.reset(new (std::nothrow) uint8_t[wished]);
    if (larger) size = wished;
  }
  if (!larger) larger.reset(new uint8_t[needed]);
  if (kept > 0) std::memcpy(larger.get(), m_bytes.get(), kept);
  m_bytes = std::move(larger);
  m_size = size;
  return m_bytes.get();
}

void ExpansionRoom::Release() {
  m_bytes.reset();
  m_size = 0;
}

}  // namespace mirelle
