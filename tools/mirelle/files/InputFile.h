// Inputs by name. "-" is standard input; pipes, devices and other files that
// are not regular ones (process substitution, /dev/stdin) are read to their
// end. The code that reads an input by name gets a name it can open again:
// a regular file keeps its own, the others are first copied into an unnamed
// temporary file whose name leads back to the argument in messages.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace mirelle::tool {

// The argument that names standard input.
inline constexpr const char* StandardStreamName = "-";

// The largest input read: the format's offsets are 32-bit signed.
constexpr int64_t MaxInputBytes = int64_t(0x7FFFFFFF);

// The whole file; false, with "cannot read PATH: REASON" in `error`, when it
// cannot be opened or read.
bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes,
                   std::string& error);
bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes);

// A name by which `argument` can be opened as a regular file (see above);
// false, with the reason in `error`, when it cannot be read.
bool ReadableName(const std::string& argument, std::string& name,
                  std::string& error);
// The argument a name from ReadableName came from; other names unchanged.
std::string ArgumentName(const std::string& name);

// Where "-" reads from: std::cin unless set (tests give their own).
void SetStandardInput(std::istream* in);

}  // namespace mirelle::tool
