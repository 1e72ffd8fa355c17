#include "pixels/DeflateScreen.h"

#include <array>
#include <cstring>
#include <memory>

namespace mirelle {
namespace {

// Bits of the stream from its least significant end, refilled a byte at a
// time past the end with zeros that are counted.
class BitReader {
 public:
  BitReader(const uint8_t* bytes, size_t size)
      : m_start(bytes), m_next(bytes), m_end(bytes + size) {}

  // At least 56 bits in the buffer.
  void Fill() {
    if (m_end - m_next >= 8) {
      uint64_t word;
      std::memcpy(&word, m_next, 8);
      if (!LittleEndian()) word = __builtin_bswap64(word);
      m_buffer |= word << m_count;
      m_next += (63 - m_count) >> 3;
      m_count |= 56;
      return;
    }
    while (m_count <= 56) {
      uint64_t byte = 0;
      if (m_next < m_end) {
        byte = *m_next++;
      } else {
        ++m_pastEnd;
      }
      m_buffer |= byte << m_count;
      m_count += 8;
    }
  }
  uint32_t Peek(unsigned count) const {
    return uint32_t(m_buffer & ((uint64_t(1) << count) - 1));
  }
  void Drop(unsigned count) {
    m_buffer >>= count;
    m_count -= count;
  }
  // Up to 32 bits.
  uint32_t Take(unsigned count) {
    Fill();
    const uint32_t value = Peek(count);
    Drop(count);
    return value;
  }
  unsigned Count() const { return m_count; }
  // Whether bits past the end were consumed.
  bool Overran() const { return m_pastEnd * 8 > m_count; }
  // The offset of the first byte not yet wholly consumed.
  size_t Position() const {
    return size_t(m_next - m_start) + m_pastEnd - m_count / 8;
  }
  // Drops the bits to the next byte boundary; the reader then continues at
  // Position().
  void Align() { Drop(m_count % 8); }
  // Continues at byte `offset` (at most the stream's size).
  void Seek(size_t offset) {
    m_next = m_start + offset;
    m_buffer = 0;
    m_count = 0;
    m_pastEnd = 0;
  }
  const uint8_t* Start() const { return m_start; }
  size_t Size() const { return size_t(m_end - m_start); }

 private:
  static bool LittleEndian() {
    const uint16_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1;
  }

  const uint8_t* m_start;
  const uint8_t* m_next;
  const uint8_t* m_end;
  uint64_t m_buffer = 0;
  unsigned m_count = 0;
  size_t m_pastEnd = 0;
};

constexpr unsigned MaxCodeLength = 15;

enum class Shape { Complete, Empty, Other };

// A canonical Huffman code: a table of 2^TableBits entries (symbol << 4 |
// length, 0 where a longer code begins) for the codes of at most
// TableBits bits, and the canonical walk for the rare longer ones.
constexpr unsigned TableBits = 10;

struct Code {
  std::array<uint16_t, size_t(1) << TableBits> table;
  uint16_t counts[MaxCodeLength + 1];
  uint16_t sorted[288];  // symbols in canonical order

  Shape Build(const uint8_t* lengths, unsigned count) {
    std::memset(counts, 0, sizeof counts);
    for (unsigned s = 0; s < count; ++s) ++counts[lengths[s]];
    counts[0] = 0;
    int left = 1;  // codes of the current length still free
    unsigned longest = 0;
    for (unsigned length = 1; length <= MaxCodeLength; ++length) {
      left = left * 2 - int(counts[length]);
      if (left < 0) return Shape::Other;  // over-full
      if (counts[length] != 0) longest = length;
    }
    if (longest == 0) return Shape::Empty;
    if (left != 0) return Shape::Other;  // incomplete
    unsigned offsets[MaxCodeLength + 2] = {};
    unsigned next[MaxCodeLength + 2] = {};
    for (unsigned length = 1; length <= MaxCodeLength; ++length) {
      offsets[length + 1] = offsets[length] + counts[length];
      next[length + 1] = (next[length] + counts[length]) << 1;
    }
    table.fill(0);
    for (unsigned s = 0; s < count; ++s) {
      const unsigned length = lengths[s];
      if (length == 0) continue;
      sorted[offsets[length]++] = uint16_t(s);
      const unsigned code = next[length]++;
      if (length > TableBits) continue;
      unsigned reversed = 0;
      for (unsigned b = 0; b < length; ++b) {
        reversed |= ((code >> b) & 1) << (length - 1 - b);
      }
      const uint16_t entry = uint16_t(s << 4 | length);
      for (unsigned i = reversed; i < table.size(); i += 1u << length) {
        table[i] = entry;
      }
    }
    return Shape::Complete;
  }
  // Of a complete code, with at least 15 bits in the reader.
  unsigned Decode(BitReader& in) const {
    const uint16_t entry = table[in.Peek(TableBits)];
    if (entry != 0) {
      in.Drop(entry & 15);
      return entry >> 4;
    }
    // A code longer than the table: the canonical walk, bit by bit.
    const uint32_t bits = in.Peek(MaxCodeLength);
    unsigned code = 0;
    unsigned first = 0;
    unsigned index = 0;
    for (unsigned length = 1; length <= MaxCodeLength; ++length) {
      code |= (bits >> (length - 1)) & 1;
      const unsigned here = counts[length];
      if (code - first < here) {
        in.Drop(length);
        return sorted[index + code - first];
      }
      index += here;
      first = (first + here) << 1;
      code <<= 1;
    }
    return 0;  // not reached: the code is complete
  }
};

constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
                                     1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                     4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t DistanceExtra[30] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                       4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                       9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

struct Codes {
  Code literals;
  Code distances;
  Code lengths;
  bool noDistances = false;  // the block's distance code is empty
};

// The symbols of one Huffman block up to its end: false at a symbol zlib
// refuses (or a match with no distance code), or past the input's end.
bool WalkSymbols(BitReader& in, const Codes& codes) {
  for (;;) {
    // 15 + 5 + 15 + 13 bits at most per symbol: literals of the bits left
    // after a refill are taken without another.
    if (in.Count() < 48) {
      in.Fill();
      if (in.Overran()) return false;
    }
    const unsigned symbol = codes.literals.Decode(in);
    if (symbol < 256) continue;
    if (symbol == 256) return !in.Overran();
    if (symbol > 285 || codes.noDistances) return false;
    in.Drop(LengthExtra[symbol - 257]);
    const unsigned distance = codes.distances.Decode(in);
    if (distance > 29) return false;
    in.Drop(DistanceExtra[distance]);
    if (in.Overran()) return false;
  }
}

void BuildFixed(Codes& codes) {
  uint8_t lengths[288];
  std::memset(lengths, 8, 144);
  std::memset(lengths + 144, 9, 112);
  std::memset(lengths + 256, 7, 24);
  std::memset(lengths + 280, 8, 8);
  codes.literals.Build(lengths, 288);
  std::memset(lengths, 5, 32);
  codes.distances.Build(lengths, 32);
  codes.noDistances = false;
}

// A dynamic block's header: the codes as zlib accepts them, or false.
bool ReadDynamic(BitReader& in, Codes& codes) {
  static constexpr uint8_t Order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                        11, 4,  12, 3, 13, 2, 14, 1, 15};
  const unsigned literalCount = in.Take(5) + 257;
  const unsigned distanceCount = in.Take(5) + 1;
  const unsigned lengthCount = in.Take(4) + 4;
  if (literalCount > 286 || distanceCount > 30) return false;
  uint8_t lengthLengths[19] = {};
  for (unsigned i = 0; i < lengthCount; ++i) {
    lengthLengths[Order[i]] = uint8_t(in.Take(3));
  }
  if (codes.lengths.Build(lengthLengths, 19) != Shape::Complete) return false;
  uint8_t lengths[286 + 30];
  const unsigned total = literalCount + distanceCount;
  unsigned i = 0;
  while (i < total) {
    in.Fill();
    const unsigned symbol = codes.lengths.Decode(in);
    if (symbol < 16) {
      lengths[i++] = uint8_t(symbol);
      continue;
    }
    unsigned repeat;
    uint8_t value = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + in.Take(2);
    } else if (symbol == 17) {
      repeat = 3 + in.Take(3);
    } else {
      repeat = 11 + in.Take(7);
    }
    if (repeat > total - i) return false;
    std::memset(lengths + i, value, repeat);
    i += repeat;
  }
  if (in.Overran() || lengths[256] == 0) return false;
  if (codes.literals.Build(lengths, literalCount) != Shape::Complete) {
    return false;
  }
  const Shape distances =
      codes.distances.Build(lengths + literalCount, distanceCount);
  if (distances == Shape::Other) return false;
  codes.noDistances = distances == Shape::Empty;
  return true;
}

}  // namespace

bool ZlibReadsAlike(const uint8_t* deflate, size_t length) {
  BitReader in(deflate, length);
  auto codes = std::make_unique<Codes>();
  for (;;) {
    const bool last = in.Take(1) != 0;
    switch (in.Take(2)) {
      case 0: {  // stored
        in.Align();
        const size_t at = in.Position();
        if (in.Overran() || length - at < 4) return false;
        const uint8_t* header = in.Start() + at;
        const unsigned size = unsigned(header[0] | header[1] << 8);
        const unsigned check = unsigned(header[2] | header[3] << 8);
        if ((size ^ 0xFFFF) != check || length - at - 4 < size) return false;
        in.Seek(at + 4 + size);
        break;
      }
      case 1:
        BuildFixed(*codes);
        if (!WalkSymbols(in, *codes)) return false;
        break;
      case 2:
        if (!ReadDynamic(in, *codes) || !WalkSymbols(in, *codes)) return false;
        break;
      default:
        return false;
    }
    if (last) break;
  }
  if (in.Overran()) return false;
  in.Align();
  return in.Position() == length;
}

}  // namespace mirelle
