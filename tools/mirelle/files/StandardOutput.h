// Standard output as a stream buffer that writes the bytes as they are (no
// newline translation on Windows) and remembers why the first write failed,
// so that a report lost to a full disk or a closed pipe is an error.
#pragma once

#include <streambuf>
#include <string>
#include <vector>

namespace mirelle::tool {

class StandardOutputBuffer : public std::streambuf {
 public:
  StandardOutputBuffer();
  ~StandardOutputBuffer() override;
  // Writes what is buffered and closes standard output; "" when every byte
  // went out, otherwise the system's reason.
  std::string Finish();
  // Why the first write failed; "" while none has.
  const std::string& Failure() const { return m_failure; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  bool Drain();
  std::vector<char> m_buffer;
  std::string m_failure;
};

// Whether standard output is a terminal.
bool StandardOutputIsTerminal();

}  // namespace mirelle::tool
