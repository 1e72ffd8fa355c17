// Pixel canvases held on the editor's side (our editor's copies of exchanged
// layers, the tool's compositing canvas), counted in one ledger so that tests
// can check what is held against the work instead of timing it. The module's
// own buffers are counted by the editor's buffer suite instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace mirelle::editor {

// Bytes of every HeldCanvas alive now, and the most alive at once since the
// latest ResetPeak; the same for those together with every editor's live
// buffers (all that the module holds comes from them).
class CanvasLedger {
 public:
  static int64_t LiveBytes() { return held_; }
  static int64_t PeakBytes() { return heldPeak_; }
  static int64_t PeakWithBuffersBytes() { return totalPeak_; }
  static void ResetPeak() {
    heldPeak_ = held_;
    totalPeak_ = held_ + buffers_;
  }

  static void Take(int64_t bytes) {
    held_ += bytes;
    if (held_ > heldPeak_) heldPeak_ = held_;
    NoteTotal();
  }
  static void Give(int64_t bytes) { held_ -= bytes; }
  static void TakeBuffer(int64_t bytes) {
    buffers_ += bytes;
    NoteTotal();
  }
  static void GiveBuffer(int64_t bytes) { buffers_ -= bytes; }

 private:
  static void NoteTotal() {
    if (held_ + buffers_ > totalPeak_) totalPeak_ = held_ + buffers_;
  }

  static inline int64_t held_ = 0;
  static inline int64_t heldPeak_ = 0;
  static inline int64_t buffers_ = 0;
  static inline int64_t totalPeak_ = 0;
};

// `count` values of T, counted in the ledger while they live.
template <typename T>
class HeldCanvas {
 public:
  HeldCanvas() = default;
  explicit HeldCanvas(size_t count, T fill = T()) : m_values(count, fill) {
    CanvasLedger::Take(Bytes());
  }
  ~HeldCanvas() { CanvasLedger::Give(Bytes()); }
  HeldCanvas(HeldCanvas&& other) noexcept
      : m_values(std::move(other.m_values)) {
    other.m_values.clear();
  }
  HeldCanvas& operator=(HeldCanvas&& other) noexcept {
    if (this != &other) {
      CanvasLedger::Give(Bytes());
      m_values = std::move(other.m_values);
      other.m_values = std::vector<T>();
    }
    return *this;
  }
  HeldCanvas(const HeldCanvas&) = delete;
  HeldCanvas& operator=(const HeldCanvas&) = delete;

  T* data() { return m_values.data(); }
  const T* data() const { return m_values.data(); }
  size_t size() const { return m_values.size(); }
  bool empty() const { return m_values.empty(); }
  T& operator[](size_t i) { return m_values[i]; }
  const T& operator[](size_t i) const { return m_values[i]; }

 private:
  int64_t Bytes() const { return int64_t(m_values.size() * sizeof(T)); }

  std::vector<T> m_values;
};

}  // namespace mirelle::editor
