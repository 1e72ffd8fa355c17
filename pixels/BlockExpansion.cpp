// Expansion of a pixel block: one inflate stream over the whole block into
// an output buffer that grows until the result fits. The editor sees the
// capacities of the growth rule (each attempt's buffer released before the
// next is asked for); the stream is never restarted: what the attempts
// have produced is kept aside on the module heap while their buffer is
// exchanged for a larger one, and later attempts expand straight into that
// room, so that the bytes are copied to the editor's buffer once, at the
// end.
#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

#include "host/OwnedBuffer.h"
#include "pixels/ExpansionRoom.h"
#include "pixels/OutputGrowth.h"
#include "pixels/PixelBlock.h"

namespace mirelle {
namespace {

// The inflate stream of uncompress(): zlib's own allocation, 15 window
// bits, the whole input at once; ended on every way out.
class InflateStream {
 public:
  InflateStream(const void* input, int32_t inputLength) {
    std::memset(&m_stream, 0, sizeof m_stream);
    // inflate only reads the input; zlib's header declares it writable.
    m_stream.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(input));
    m_initCode = inflateInit(&m_stream);
    m_stream.avail_in = uInt(inputLength);
  }
  ~InflateStream() {
    if (m_initCode == Z_OK) inflateEnd(&m_stream);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  int InitCode() const { return m_initCode; }
  uLong Produced() const { return m_stream.total_out; }

  // Continues the stream into `space` bytes at `out`, calling inflate as
  // uncompress() does until it answers anything but Z_OK, and answers what
  // uncompress() would: Z_OK at the stream's end, Z_BUF_ERROR when the
  // output space is full and inflate can go no further, Z_DATA_ERROR for
  // a damaged or truncated stream or one that wants a preset dictionary.
  int Continue(uint8_t* out, uInt space) {
    m_stream.next_out = out;
    m_stream.avail_out = space;
    int code;
    do {
      code = inflate(&m_stream, Z_NO_FLUSH);
    } while (code == Z_OK);
    if (code == Z_STREAM_END) return Z_OK;
    if (code == Z_NEED_DICT) return Z_DATA_ERROR;
    // No progress with output space left: the input ended too soon.
    if (code == Z_BUF_ERROR && m_stream.avail_out != 0) return Z_DATA_ERROR;
    return code;
  }

 private:
  z_stream m_stream;
  int m_initCode;
};

// What the attempts so far produced, set aside in `room` while their
// buffer is exchanged. The room is asked once for the most this expansion
// can set aside, so that later exchanges only add what their attempt
// produced and no block of kept bytes comes to lie between the buffers of
// later attempts (where it would keep the heap from reusing their room).
// That room is a wish: when the heap cannot give it, the block holds
// exactly what is kept. Throws std::bad_alloc when the heap cannot hold the
// kept bytes themselves.
class KeptBytes {
 public:
  KeptBytes(ExpansionRoom& room, int64_t wishedRoom)
      : m_room(room), m_wishedRoom(size_t(wishedRoom)) {}

  size_t Size() const { return m_size; }

  // Sets aside bytes [Size(), end) of `buffer`, whose earlier bytes are
  // those already kept (none when Size() is `end`).
  void Keep(const uint8_t* buffer, size_t end) {
    uint8_t* bytes = m_room.Reserve(end, m_wishedRoom, m_size);
    m_wishedRoom = 0;
    std::memcpy(bytes + m_size, buffer + m_size, end - m_size);
    m_size = end;
  }
  // The room itself when it has space for `end` bytes, else null: an
  // attempt can then expand straight into it, behind the kept bytes, and
  // nothing is copied out of its buffer when that is exchanged.
  uint8_t* SpaceFor(size_t end) const {
    return end <= m_room.Size() ? m_room.Bytes() : nullptr;
  }
  // Bytes up to `end` were written into the room.
  void Wrote(size_t end) { m_size = end; }

  // The first `count` kept bytes, to the start of `buffer`.
  void CopyTo(uint8_t* buffer, size_t count) const {
    if (count > 0) std::memcpy(buffer, m_room.Bytes(), count);
  }

 private:
  ExpansionRoom& m_room;
  size_t m_wishedRoom;
  size_t m_size = 0;
};

// Deflate codes at most 258 bytes in 2 bits: no stream of `blockSize`
// bytes expands to more than this.
int64_t MostExpanded(int32_t blockSize) { return int64_t(blockSize) * 1032; }

// The most an expansion can set aside: the largest capacity of the growth
// from `capacity` that a stream of `blockSize` bytes can fill and that is
// followed by a larger one.
int64_t MostKept(int64_t capacity, int64_t limit, int32_t blockSize) {
  int64_t most = 0;
  for (int64_t next = NextCapacity(capacity, limit);
       next > capacity && capacity <= MostExpanded(blockSize);
       next = NextCapacity(capacity, limit)) {
    most = capacity;
    capacity = next;
  }
  return most;
}

}  // namespace

int16_t ExpandBlock(SuiteRegistry& suites, const void* block, int32_t blockSize,
                    void** bufferSlot, int32_t* length, int64_t limit) {
  ExpansionRoom room;
  return ExpandBlock(suites, block, blockSize, bufferSlot, length, limit, room);
}

int16_t ExpandBlock(SuiteRegistry& suites, const void* block, int32_t blockSize,
                    void** bufferSlot, int32_t* length, int64_t limit,
                    ExpansionRoom& room) {
  suites.DisposeBuffer(*bufferSlot);
  *bufferSlot = nullptr;
  if (blockSize < 0 || (block == nullptr && blockSize > 0)) {
    *length = 0;
    return Z_STREAM_ERROR;  // a caller's bug, not a file's fault
  }
  int64_t capacity = FirstCapacity(blockSize);
  OwnedBuffer buffer(suites, suites.AllocateBuffer(int32_t(capacity)));
  if (buffer.Get() == nullptr) {
    *length = int32_t(capacity);
    return NoBufferCode;
  }
  InflateStream stream(block, blockSize);
  int code = stream.InitCode();
  if (code == Z_OK) code = stream.Continue(buffer.Bytes(), uInt(capacity));
  KeptBytes kept(room, MostKept(capacity, limit, blockSize));
  // Where the latest attempt's bytes went: to its buffer, or (every attempt
  // but the first, when the room has the space) behind the kept bytes.
  bool intoKept = false;
  for (;;) {
    if (code != Z_BUF_ERROR) break;
    const int64_t next = NextCapacity(capacity, limit);
    if (next == capacity) break;  // growth has stopped at a limit
    // The buffer is full: its bytes must be kept while it is exchanged,
    // because the editor gives back each attempt's buffer before the next
    // request (nothing to copy when the attempt expanded into the kept
    // block).
    kept.Keep(buffer.Bytes(), size_t(capacity));
    buffer.Reset();
    buffer.Reset(suites.AllocateBuffer(int32_t(next)));
    if (buffer.Get() == nullptr) {
      *length = int32_t(next);
      return NoBufferCode;
    }
    uint8_t* space = kept.SpaceFor(size_t(next));
    intoKept = space != nullptr;
    uint8_t* out = intoKept ? space : buffer.Bytes();
    code = stream.Continue(out + capacity, uInt(next - capacity));
    if (intoKept) kept.Wrote(size_t(stream.Produced()));
    capacity = next;
  }
  // The buffer left in the slot gets the bytes of the earlier attempts (of
  // this one too, when they went behind them), once.
  kept.CopyTo(buffer.Bytes(), kept.Size());
  *length = code == Z_OK ? int32_t(stream.Produced()) : int32_t(capacity);
  *bufferSlot = buffer.Release();
  return int16_t(code);
}

}  // namespace mirelle
