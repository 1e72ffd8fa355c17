/*
 * Collects output in a 64 KiB buffer and sends it to descriptor 1. Overflow, bulk writes, flushes
 * and closing all go through Drain, which records the first failure in m_failure; after that
 * nothing more is written. Finish closes the descriptor, so it has to come after all other output.
 */
#include "tools/mirelle/files/StandardOutput.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace mirelle::tool {
namespace {

constexpr size_t BufferBytes = size_t(1) << 16;

long WriteSome(const char* data, size_t size) {
#ifdef _WIN32
  // _write returns an int, so one call is held to 1 GiB; Drain loops over whatever is left.
  return _write(1, data, unsigned(size > 0x40000000 ? 0x40000000 : size));
#else
  return long(write(1, data, size));
#endif
}

}  // namespace

StandardOutputBuffer::StandardOutputBuffer() : m_buffer(BufferBytes) {
#ifdef _WIN32
  _setmode(1, _O_BINARY);  // PNG and .mirl bytes go out unchanged
#endif
  setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

StandardOutputBuffer::~StandardOutputBuffer() { Drain(); }

bool StandardOutputBuffer::Drain() {
  const char* data = pbase();
  size_t left = size_t(pptr() - pbase());
  while (left > 0 && m_failure.empty()) {
    const long put = WriteSome(data, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      m_failure = std::strerror(put < 0 ? errno : EIO);
      break;
    }
    data += put;
    left -= size_t(put);
  }
  // The buffer is emptied even after a failure, so bytes that could not be written are dropped,
  // not tried again.
  setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
  return m_failure.empty();
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  // An eof argument asks for a flush without a character; not_eof below turns it into a value that
  // does not read as failure.
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize StandardOutputBuffer::xsputn(const char* data,
                                             std::streamsize size) {
  std::streamsize done = 0;
  while (done < size) {
    // A count below size is how the stream learns that the write failed.
    if (pptr() == epptr() && !Drain()) return done;
    const std::streamsize room = epptr() - pptr();
    const std::streamsize part = size - done < room ? size - done : room;
    std::memcpy(pptr(), data + done, size_t(part));
    pbump(int(part));
    done += part;
  }
  return done;
}

int StandardOutputBuffer::sync() { return Drain() ? 0 : -1; }

std::string StandardOutputBuffer::Finish() {
  Drain();
#ifdef _WIN32
  if (_close(1) != 0 && m_failure.empty()) m_failure = std::strerror(errno);
#else
  // Closing can report an error that the writes did not; an earlier reason is kept, being the
  // first cause.
  if (close(1) != 0 && m_failure.empty()) m_failure = std::strerror(errno);
#endif
  return m_failure;
}

bool StandardOutputIsTerminal() {
#ifdef _WIN32
  return _isatty(1) != 0;
#else
  return isatty(1) != 0;
#endif
}

}  // namespace mirelle::tool
