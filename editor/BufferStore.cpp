#include "editor/BufferStore.h"

#include <cstdlib>
#include <iterator>

namespace mirelle::editor {

BufferStore::~BufferStore() {
  FreeKept();
  for (auto& [block, size] : m_out) std::free(block);
}

void BufferStore::KeepReleased(bool keep) {
  m_keep = keep;
  if (!keep) FreeKept();
}

void* BufferStore::Take(size_t bytes) {
  auto fit = m_kept.lower_bound(bytes);
  if (fit != m_kept.end() && fit->first / 2 <= bytes) {
    void* block = fit->second;
    m_out[block] = fit->first;
    m_keptBytes -= fit->first;
    m_kept.erase(fit);
    return block;
  }
  void* block = std::malloc(bytes);
  if (block == nullptr && !m_kept.empty()) {
    FreeKept();
    block = std::malloc(bytes);
  }
  if (block != nullptr) m_out[block] = bytes;
  return block;
}

void BufferStore::Give(void* block) {
  auto out = m_out.find(block);
  if (out == m_out.end()) return;
  const size_t size = out->second;
  m_out.erase(out);
  if (m_keep && size >= SmallestKept && size <= MostKeptBytes) {
    // The largest kept blocks make room: they fill the store soonest.
    while (m_keptBytes + size > MostKeptBytes) {
      auto largest = std::prev(m_kept.end());
      m_keptBytes -= largest->first;
      std::free(largest->second);
      m_kept.erase(largest);
    }
    m_kept.emplace(size, block);
    m_keptBytes += size;
    return;
  }
  std::free(block);
}

void BufferStore::FreeKept() {
  for (auto& [size, block] : m_kept) std::free(block);
  m_kept.clear();
  m_keptBytes = 0;
}

}  // namespace mirelle::editor
