/*
 * Sorts input paths by whether they can be opened again, and keeps temporary copies in a file
 * without a folder entry. The constructor leaves either an open descriptor with its /proc/self/fd
 * name, or a failure text and m_fd below 0. The name works only while that descriptor is open, so
 * closing is left to the destructor.
 */
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/mirelle/files/SpoolFile.h"

namespace mirelle::tool {
namespace {

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

InputKind InputKindOf(const std::string& path, std::string& reason) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    reason = std::strerror(errno);
    return InputKind::Unreadable;
  }
  if (S_ISDIR(status.st_mode)) {
    reason = "it is a directory";
    return InputKind::Unreadable;
  }
  // Returned before the trial open, which on a pipe could wait for a writer.
  if (!S_ISREG(status.st_mode)) return InputKind::Stream;
  // stat succeeds without read permission on the file itself, so a trial open is needed to find
  // out.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return InputKind::Unreadable;
  }
  close(fd);
  return InputKind::Regular;
}

SpoolFile::SpoolFile() {
  const std::string folder = TemporaryFolder();
  m_fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (m_fd < 0) {
    // No unnamed files there: an exclusive random name, removed at once.
    std::string name = folder + "/.mirelle-XXXXXX";
    m_fd = mkostemp(name.data(), O_CLOEXEC);
    if (m_fd >= 0) unlink(name.c_str());
  }
  if (m_fd < 0) {
    m_failure = "cannot make a temporary file in " + folder + ": " +
                std::strerror(errno);
    return;
  }
  // Opening this name gives a new file offset, so a reader starts at byte 0 although the writes
  // have moved m_fd to the end.
  m_name = "/proc/self/fd/" + std::to_string(m_fd);
}

SpoolFile::~SpoolFile() {
  if (m_fd >= 0) close(m_fd);
}

bool SpoolFile::IsOpen() const { return m_fd >= 0; }

bool SpoolFile::Write(const char* data, size_t size, std::string& error) {
  while (size > 0) {
    const ssize_t put = write(m_fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that takes nothing sets no errno, so it is reported as a full disk.
      error = "cannot keep a temporary copy: " +
              std::string(std::strerror(put < 0 ? errno : ENOSPC));
      return false;
    }
    data += put;
    size -= size_t(put);
  }
  return true;
}

bool SpoolFile::Finish(std::string&) { return true; }

}  // namespace mirelle::tool

#endif  // !_WIN32
