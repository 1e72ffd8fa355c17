/*
 * Turns an input argument into bytes or into a name that can be opened again. ReadableName sorts
 * the argument: a regular file keeps its name, while standard input and other streams go through
 * SpoolStream, which records the spool name in a map shared by the whole process. ReadInputFile
 * builds on it and reads whatever name comes back, and ArgumentName looks the map up to recover
 * what the user typed.
 */
#include "tools/mirelle/files/InputFile.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>

#include "tools/mirelle/files/InputStream.h"
#include "tools/mirelle/files/SpoolFile.h"
#include "tools/mirelle/files/TextSafety.h"

namespace mirelle::tool {
namespace {

// Borrowed, not owned: a stream set here must outlive the reads from it, and null means std::cin.
std::istream* standardInput = nullptr;

std::istream& StandardInput() {
  return standardInput != nullptr ? *standardInput : std::cin;
}

// Spooled names and the arguments they came from.
std::map<std::string, std::string>& Arguments() {
  static std::map<std::string, std::string> arguments;
  return arguments;
}

std::string CannotRead(const std::string& path, const std::string& reason) {
  return "cannot read " + ShownPath(path) + ": " + reason;
}

// Copies `in` to its end into a spool file.
bool SpoolStream(std::istream& in, const std::string& argument,
                 std::string& name, std::string& error) {
  SpoolFile& spool = NewSpoolFile(error);
  if (!spool.IsOpen()) {
    error = CannotRead(argument, error);
    return false;
  }
  std::vector<char> chunk(size_t(1) << 16);
  int64_t total = 0;
  while (in) {
    in.read(chunk.data(), std::streamsize(chunk.size()));
    // The last read usually comes up short and sets failbit along with eofbit, so the count, not
    // the stream state, says whether there are bytes to keep.
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    total += got;
    // A stream's length is unknown beforehand, so the limit is checked on the running total,
    // before the chunk that passes it is written.
    if (total > MaxInputBytes) {
      error =
          CannotRead(argument, "more than " + std::to_string(MaxInputBytes) +
                                   " bytes, the largest file read");
      return false;
    }
    if (!spool.Write(chunk.data(), size_t(got), error)) {
      error = CannotRead(argument, error);
      return false;
    }
  }
  // Reaching the end also leaves the stream failed; only badbit tells a real read error from that.
  if (in.bad()) {
    error = CannotRead(argument, "the stream failed");
    return false;
  }
  // The name is handed out and recorded only after Finish succeeds, so a failed copy never enters
  // the map.
  if (!spool.Finish(error)) {
    error = CannotRead(argument, error);
    return false;
  }
  name = spool.Name();
  Arguments()[name] = argument;
  return true;
}

}  // namespace

void SetStandardInput(std::istream* in) { standardInput = in; }

std::string ArgumentName(const std::string& name) {
  const auto found = Arguments().find(name);
  return found == Arguments().end() ? name : found->second;
}

bool ReadableName(const std::string& argument, std::string& name,
                  std::string& error) {
  if (argument == StandardStreamName) {
    return SpoolStream(StandardInput(), argument, name, error);
  }
  switch (InputKindOf(argument, error)) {
    case InputKind::Regular:
      name = argument;
      return true;
    case InputKind::Stream: {
      InputStream in(argument);
      if (!in) {
        error = CannotRead(argument, std::strerror(errno));
        return false;
      }
      return SpoolStream(in, argument, name, error);
    }
    case InputKind::Unreadable:
      break;
  }
  // `error` holds the reason from InputKindOf and is wrapped here into the full message.
  error = CannotRead(argument, error);
  return false;
}

bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes,
                   std::string& error) {
  std::string name;
  if (!ReadableName(path, name, error)) return false;
  // Cleared so that a nonzero value below comes from this open or read and not from an earlier
  // call.
  errno = 0;
  InputStream in(name, std::ios::binary | std::ios::ate);
  // Opening with ate puts the position at the end, so tellg gives the size; -1 covers a failed
  // open and a failed tellg alike.
  const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
  if (size < 0) {
    error = CannotRead(
        path, errno != 0 ? std::strerror(errno) : "the file cannot be opened");
    return false;
  }
  // Checked before the resize, so an oversized file costs no memory. An empty file passes and
  // gives an empty vector.
  if (size > MaxInputBytes) {
    error = CannotRead(path, "more than " + std::to_string(MaxInputBytes) +
                                 " bytes, the largest file read");
    return false;
  }
  bytes.resize(size_t(size));
  in.seekg(0);
  // One read of the whole file, not a byte at a time.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    error = CannotRead(
        path, errno != 0 ? std::strerror(errno) : "the file ended early");
    return false;
  }
  return true;
}

bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::string ignored;
  return ReadInputFile(path, bytes, ignored);
}

}  // namespace mirelle::tool
