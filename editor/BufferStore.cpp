#include "editor/BufferStore.h"

#include <cstdlib>

namespace mirelle::editor {

BufferStore::BufferStore(bool keepReleased) : m_keep(keepReleased) {
  m_kept.reserve(MostKeptBytes / SmallestKept);
}

BufferStore::~BufferStore() { FreeKept(); }

void BufferStore::KeepReleased(bool keep) {
  m_keep = keep;
  if (!keep) FreeKept();
}

void* BufferStore::Take(size_t bytes, size_t* size) {
  size_t best = m_kept.size();
  for (size_t i = 0; i < m_kept.size(); ++i) {
    const size_t kept = m_kept[i].size;
    if (kept >= bytes && kept / 2 <= bytes &&
        (best == m_kept.size() || kept < m_kept[best].size)) {
      best = i;
    }
  }
  if (best < m_kept.size()) {
    void* block = m_kept[best].block;
    *size = m_kept[best].size;
    m_keptBytes -= *size;
    m_kept[best] = m_kept.back();
    m_kept.pop_back();
    return block;
  }
  void* block = std::malloc(bytes);
  if (block == nullptr && !m_kept.empty()) {
    FreeKept();
    block = std::malloc(bytes);
  }
  *size = bytes;
  return block;
}

void BufferStore::Give(void* block, size_t size) {
  if (!m_keep || size < SmallestKept || size > MostKeptBytes) {
    std::free(block);
    return;
  }
  // The largest kept blocks make room: they fill the store soonest.
  while (m_keptBytes + size > MostKeptBytes) {
    size_t largest = 0;
    for (size_t i = 1; i < m_kept.size(); ++i) {
      if (m_kept[i].size > m_kept[largest].size) largest = i;
    }
    std::free(m_kept[largest].block);
    m_keptBytes -= m_kept[largest].size;
    m_kept[largest] = m_kept.back();
    m_kept.pop_back();
  }
  // Every kept block is at least SmallestKept and they add up to at most
  // MostKeptBytes, so the reserved room always holds one more.
  m_kept.push_back({block, size});
  m_keptBytes += size;
}

void BufferStore::FreeKept() {
  for (const Kept& kept : m_kept) std::free(kept.block);
  m_kept.clear();
  m_keptBytes = 0;
}

}  // namespace mirelle::editor
