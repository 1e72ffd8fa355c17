// zlib streams built bit by bit, for the constructs a lenient inflater
// reads and zlib refuses (more codes than deflate has, symbols beyond its
// tables, code length repeats past the lengths, one-code and empty codes
// read where zlib has no code) and those both refuse (over-full codes,
// distances before the start, stored blocks whose lengths disagree). Each
// carries the Adler-32 of what the lenient reading produces, so that
// nothing but the construct itself tells the readings apart.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::testing {

// Deflate's bits, least significant first.
class DeflateBits {
 public:
  void Put(uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) PutBit((value >> i) & 1);
  }
  // A Huffman code, its bits from the most significant.
  void PutCode(uint32_t code, unsigned length) {
    for (unsigned i = length; i-- > 0;) PutBit((code >> i) & 1);
  }
  void Align() {
    while (m_used != 0) PutBit(0);
  }
  void PutByte(uint8_t byte) {
    Align();
    m_bytes.push_back(byte);
  }
  std::vector<uint8_t> Bytes() {
    Align();
    return m_bytes;
  }

 private:
  void PutBit(unsigned bit) {
    if (m_used == 0) m_bytes.push_back(0);
    m_bytes.back() = uint8_t(m_bytes.back() | bit << m_used);
    m_used = (m_used + 1) % 8;
  }
  std::vector<uint8_t> m_bytes;
  unsigned m_used = 0;
};

// The canonical codes of `lengths` (0: no code).
inline std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
  std::vector<uint32_t> codes(lengths.size(), 0);
  uint32_t code = 0;
  for (int length = 1; length <= 15; ++length) {
    for (size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] == length) codes[s] = code++;
    }
    code <<= 1;
  }
  return codes;
}

struct HuffmanCode {
  std::vector<int> lengths;
  std::vector<uint32_t> codes;
  explicit HuffmanCode(std::vector<int> l)
      : lengths(std::move(l)), codes(CanonicalCodes(lengths)) {}
  void Put(DeflateBits& bits, unsigned symbol) const {
    bits.PutCode(codes[symbol], unsigned(lengths[symbol]));
  }
};

// The fixed codes' lengths: 288 literal/length, 32 distance codes.
inline HuffmanCode FixedLiterals() {
  std::vector<int> lengths(288, 8);
  for (int s = 144; s < 256; ++s) lengths[size_t(s)] = 9;
  for (int s = 256; s < 280; ++s) lengths[size_t(s)] = 7;
  return HuffmanCode(lengths);
}
inline HuffmanCode FixedDistances() {
  return HuffmanCode(std::vector<int>(32, 5));
}

// A dynamic block's header for `literals` and `distances` lengths (their
// counts as given), the lengths sent with a code-length code that has
// codes for 0, 1, 2 and 18 (zeros); with `extraZeros`, the trailing zeros
// are sent as one repeat of that many more (at least 11 in all), which
// runs past the last length.
inline void PutDynamicHeader(DeflateBits& bits,
                             const std::vector<int>& literals,
                             const std::vector<int>& distances,
                             unsigned extraZeros = 0) {
  // Code-length code: 18 -> 1 bit, 0 -> 2, 1 -> 3, 2 -> 3.
  std::vector<int> lengthLengths(19, 0);
  lengthLengths[18] = 1;
  lengthLengths[0] = 2;
  lengthLengths[1] = 3;
  lengthLengths[2] = 3;
  const HuffmanCode lengthCode(lengthLengths);
  static const int order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                11, 4,  12, 3, 13, 2, 14, 1, 15};
  bits.Put(unsigned(literals.size() - 257), 5);
  bits.Put(unsigned(distances.size() - 1), 5);
  bits.Put(18 - 4, 4);  // up to the length of code 1, 18th in the order
  for (int i = 0; i < 18; ++i) bits.Put(unsigned(lengthLengths[order[i]]), 3);
  std::vector<int> all = literals;
  all.insert(all.end(), distances.begin(), distances.end());
  size_t last = all.size();  // the lengths from here on are zeros
  while (last > 0 && all[last - 1] == 0) --last;
  size_t i = 0;
  while (i < all.size()) {
    if (extraZeros != 0 && i == last) {
      // One repeat for the trailing zeros, running past them.
      lengthCode.Put(bits, 18);
      bits.Put(unsigned(all.size() - i + extraZeros - 11), 7);
      break;
    }
    size_t run = 0;
    while (i + run < all.size() && all[i + run] == 0 && run < 138) ++run;
    if (run >= 11) {
      lengthCode.Put(bits, 18);
      bits.Put(unsigned(run - 11), 7);
      i += run;
      continue;
    }
    lengthCode.Put(bits, unsigned(all[i]));
    ++i;
  }
}

// The zlib stream of deflate blocks `deflate` whose reading produces
// `produced`: header 78 9C, the blocks, the Adler-32 of `produced`.
inline std::vector<uint8_t> ZlibWrap(const std::vector<uint8_t>& deflate,
                                     const std::vector<uint8_t>& produced) {
  std::vector<uint8_t> stream;
  stream.reserve(deflate.size() + 6);
  stream.push_back(0x78);
  stream.push_back(0x9C);
  for (uint8_t b : deflate) stream.push_back(b);
  const uLong check =
      adler32(adler32(0, nullptr, 0), produced.data(), uInt(produced.size()));
  for (int shift = 24; shift >= 0; shift -= 8) {
    stream.push_back(uint8_t(check >> shift));
  }
  return stream;
}

// A stored block of `bytes` (the last one when `last`); `lengthCheckFlip`
// spoils the bits of its length check.
inline void PutStored(DeflateBits& bits, const std::vector<uint8_t>& bytes,
                      bool last, uint16_t lengthCheckFlip = 0) {
  bits.Put(last ? 1 : 0, 1);
  bits.Put(0, 2);
  bits.Align();
  const uint16_t length = uint16_t(bytes.size());
  const uint16_t check = uint16_t(~length ^ lengthCheckFlip);
  bits.PutByte(uint8_t(length));
  bits.PutByte(uint8_t(length >> 8));
  bits.PutByte(uint8_t(check));
  bits.PutByte(uint8_t(check >> 8));
  for (uint8_t b : bytes) bits.PutByte(b);
}

struct CraftedStream {
  std::string name;
  std::vector<uint8_t> stream;
  // Whether zlib reads the stream to its end; when not, a lenient reading
  // may still have produced `produced`.
  bool zlibReads;
};

// Literal 'A', then matches of `length` bytes (symbol `lengthSymbol`, no
// extra bits) at distance 1, in one last fixed block: the symbols given as
// they are, valid or not.
inline std::vector<uint8_t> FixedMatchBlock(
    unsigned lengthSymbol, unsigned distanceSymbol, unsigned distanceExtraBits,
    unsigned distanceExtra, const std::vector<uint8_t>& before) {
  DeflateBits bits;
  if (!before.empty()) PutStored(bits, before, false);
  const HuffmanCode literals = FixedLiterals();
  const HuffmanCode distances = FixedDistances();
  bits.Put(1, 1);
  bits.Put(1, 2);
  literals.Put(bits, 'A');
  literals.Put(bits, lengthSymbol);
  distances.Put(bits, distanceSymbol);
  bits.Put(distanceExtra, distanceExtraBits);
  literals.Put(bits, 256);
  return bits.Bytes();
}

inline std::vector<CraftedStream> CraftedStreams() {
  std::vector<CraftedStream> out;
  const std::vector<uint8_t> none;
  auto repeatA = [](size_t count) { return std::vector<uint8_t>(count, 'A'); };

  // Fixed codes: length 258 by symbol 285 at distance 1 is deflate's;
  // symbols 286 and 287 are only the lenient tables' (length 258 there).
  out.push_back({"fixed-length-285",
                 ZlibWrap(FixedMatchBlock(285, 0, 0, 0, none), repeatA(259)),
                 true});
  out.push_back({"fixed-length-286",
                 ZlibWrap(FixedMatchBlock(286, 0, 0, 0, none), repeatA(259)),
                 false});
  out.push_back({"fixed-length-287",
                 ZlibWrap(FixedMatchBlock(287, 0, 0, 0, none), repeatA(259)),
                 false});
  // Distance symbols 29 (deflate's last) and 30, 31 (24577 + 13 bits in the
  // lenient tables) after 30,000 stored bytes; the match's 3 bytes are the
  // ones 24577 back.
  std::vector<uint8_t> stored(30000);
  for (size_t i = 0; i < stored.size(); ++i)
    stored[i] = uint8_t(i * 7 + i / 251);
  auto farMatch = [&](unsigned symbol) {
    std::vector<uint8_t> produced = stored;
    produced.push_back('A');
    const size_t from = produced.size() - 24577;
    for (size_t k = 0; k < 3; ++k) produced.push_back(produced[from + k]);
    return ZlibWrap(FixedMatchBlock(257, symbol, 13, 0, stored), produced);
  };
  out.push_back({"fixed-distance-29", farMatch(29), true});
  out.push_back({"fixed-distance-30", farMatch(30), false});
  out.push_back({"fixed-distance-31", farMatch(31), false});
  // A distance before the start of the output: both refuse.
  out.push_back({"distance-too-far-back",
                 ZlibWrap(FixedMatchBlock(257, 1, 0, 0, none), repeatA(4)),
                 false});

  // Dynamic blocks: literal 'A' (1 bit), end (2 bits), length 3 (2 bits).
  auto literalLengths = [](size_t count) {
    std::vector<int> lengths(count, 0);
    lengths['A'] = 1;
    lengths[256] = 2;
    lengths[257] = 2;
    return lengths;
  };
  const std::vector<int> twoDistances = {1, 1};
  auto dynamicBlock = [&](const std::vector<int>& literals,
                          const std::vector<int>& distances,
                          unsigned extraZeros, bool withMatch,
                          uint32_t distanceCode, unsigned distanceBits) {
    DeflateBits bits;
    bits.Put(1, 1);
    bits.Put(2, 2);
    PutDynamicHeader(bits, literals, distances, extraZeros);
    const HuffmanCode code(literals);
    code.Put(bits, 'A');
    if (withMatch) {
      code.Put(bits, 257);
      bits.PutCode(distanceCode, distanceBits);
    }
    code.Put(bits, 256);
    return bits.Bytes();
  };
  out.push_back(
      {"dynamic-286-literal-codes",
       ZlibWrap(dynamicBlock(literalLengths(286), twoDistances, 0, true, 0, 1),
                repeatA(4)),
       true});
  out.push_back(
      {"dynamic-287-literal-codes",
       ZlibWrap(dynamicBlock(literalLengths(287), twoDistances, 0, true, 0, 1),
                repeatA(4)),
       false});
  out.push_back(
      {"dynamic-288-literal-codes",
       ZlibWrap(dynamicBlock(literalLengths(288), twoDistances, 0, true, 0, 1),
                repeatA(4)),
       false});
  std::vector<int> thirtyOne(31, 0);
  thirtyOne[0] = 1;
  thirtyOne[1] = 1;
  out.push_back(
      {"dynamic-31-distance-codes",
       ZlibWrap(dynamicBlock(literalLengths(258), thirtyOne, 0, true, 0, 1),
                repeatA(4)),
       false});
  std::vector<int> thirty(30, 0);
  thirty[0] = 1;
  thirty[1] = 1;
  out.push_back(
      {"dynamic-30-distance-codes",
       ZlibWrap(dynamicBlock(literalLengths(258), thirty, 0, true, 0, 1),
                repeatA(4)),
       true});
  // The distance lengths end in three zeros, sent with a repeat of 11 that
  // runs 8 zeros past the last length.
  out.push_back({"length-repeat-past-the-end",
                 ZlibWrap(dynamicBlock(literalLengths(258), {1, 1, 0, 0, 0}, 8,
                                       true, 0, 1),
                          repeatA(4)),
                 false});
  // One distance code of one bit (incomplete): read with its code 0 zlib
  // takes it; with 1 only the lenient reading does.
  out.push_back({"one-distance-code-read-as-0",
                 ZlibWrap(dynamicBlock(literalLengths(258), {1}, 0, true, 0, 1),
                          repeatA(4)),
                 true});
  out.push_back({"one-distance-code-read-as-1",
                 ZlibWrap(dynamicBlock(literalLengths(258), {1}, 0, true, 1, 1),
                          repeatA(4)),
                 false});
  // No distance code at all: a block without matches is in order; a match
  // has no distance to read (the lenient reading takes distance 1).
  out.push_back(
      {"no-distance-code-no-match",
       ZlibWrap(dynamicBlock(literalLengths(258), {0}, 0, false, 0, 0),
                repeatA(1)),
       true});
  out.push_back({"no-distance-code-with-match",
                 ZlibWrap(dynamicBlock(literalLengths(258), {0}, 0, true, 0, 1),
                          repeatA(4)),
                 false});
  {
    // One literal/length code, the end (incomplete): read as 1.
    std::vector<int> onlyEnd(257, 0);
    onlyEnd[256] = 1;
    DeflateBits bits;
    bits.Put(1, 1);
    bits.Put(2, 2);
    PutDynamicHeader(bits, onlyEnd, {0});
    bits.PutCode(1, 1);
    out.push_back(
        {"one-literal-code-read-as-1", ZlibWrap(bits.Bytes(), none), false});
    DeflateBits zero;
    zero.Put(1, 1);
    zero.Put(2, 2);
    PutDynamicHeader(zero, onlyEnd, {0});
    zero.PutCode(0, 1);
    out.push_back(
        {"one-literal-code-read-as-0", ZlibWrap(zero.Bytes(), none), true});
  }
  {
    // Over-full: three codes of one bit.
    std::vector<int> overFull = literalLengths(258);
    overFull[256] = 1;
    overFull[257] = 1;
    out.push_back(
        {"over-full-literal-code",
         ZlibWrap(dynamicBlock(overFull, twoDistances, 0, false, 0, 0),
                  repeatA(1)),
         false});
    // Incomplete with more than one code.
    std::vector<int> incomplete = literalLengths(258);
    incomplete[257] = 3;
    out.push_back(
        {"incomplete-literal-code",
         ZlibWrap(dynamicBlock(incomplete, twoDistances, 0, false, 0, 0),
                  repeatA(1)),
         false});
  }
  {
    // Stored blocks: lengths that disagree, and one longer than the input.
    DeflateBits bits;
    PutStored(bits, repeatA(10), true, 0x0100);
    out.push_back({"stored-lengths-disagree",
                   ZlibWrap(bits.Bytes(), repeatA(10)), false});
    DeflateBits longer;
    PutStored(longer, repeatA(10), true);
    std::vector<uint8_t> deflate = longer.Bytes();
    deflate[1] = 200;  // 200 bytes claimed, 10 given
    deflate[3] = uint8_t(~200);
    out.push_back(
        {"stored-longer-than-input", ZlibWrap(deflate, repeatA(10)), false});
    DeflateBits fine;
    PutStored(fine, repeatA(10), false);
    PutStored(fine, {}, true);
    out.push_back({"stored-then-empty-stored",
                   ZlibWrap(fine.Bytes(), repeatA(10)), true});
  }
  {
    // A whole stream, then damaged: check value, cut, trailing bytes, a
    // preset dictionary, a header without deflate.
    const std::vector<uint8_t> good =
        ZlibWrap(FixedMatchBlock(285, 0, 0, 0, none), repeatA(259));
    std::vector<uint8_t> badCheck = good;
    badCheck.back() ^= 1;
    out.push_back({"wrong-check-value", badCheck, false});
    std::vector<uint8_t> cut(good.begin(), good.end() - 5);
    out.push_back({"cut-before-the-check", cut, false});
    std::vector<uint8_t> trailing = good;
    trailing.insert(trailing.end(), {0x78, 0x9C, 0, 0, 0});
    out.push_back({"trailing-bytes", trailing, true});
    std::vector<uint8_t> dictionary = good;
    dictionary[1] = 0xBB;  // FDICT with a valid check: 0x78BB % 31 == 0
    dictionary.insert(dictionary.begin() + 2, {0, 0, 0, 1});
    out.push_back({"preset-dictionary", dictionary, false});
    std::vector<uint8_t> bigWindow = good;
    bigWindow[0] = 0x88;
    bigWindow[1] = 0x1C;  // 2^16 window: 0x881C % 31 == 0
    out.push_back({"window-of-64-KiB", bigWindow, false});
  }
  return out;
}

}  // namespace mirelle::testing
