// OutputFile on POSIX systems: an O_TMPFILE file placed with linkat, or, on
// file systems without unnamed files, one made with O_EXCL | O_NOFOLLOW under
// a random name and placed with renameat2(RENAME_NOREPLACE).
#ifndef _WIN32

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "tools/mirelle/files/OutputFile.h"

namespace fs = std::filesystem;

namespace mirelle::tool {
namespace {

std::string Reason(int error) { return std::strerror(error); }

// What a file that is not a regular one is, for the message that refuses it.
std::string KindText(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISCHR(mode)) return "it is a character device, not a regular file";
  if (S_ISBLK(mode)) return "it is a block device, not a regular file";
  if (S_ISFIFO(mode)) return "it is a pipe, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

// ".mirelle-<16 random hex digits>.tmp": short whatever the target's name,
// so that a target name of legal length never makes it too long.
std::string RandomTemporaryName() {
  uint64_t value = 0;
  if (getrandom(&value, sizeof value, 0) != ssize_t(sizeof value)) {
    value = uint64_t(std::rand()) << 32 ^ uint64_t(getpid()) << 16 ^
            uint64_t(std::rand());
  }
  char name[40];
  std::snprintf(name, sizeof name, ".mirelle-%016llx.tmp",
                static_cast<unsigned long long>(value));
  return name;
}

// A fresh name for `fd` in the folder, or "" with errno set.
std::string LinkUnderRandomName(int folderFd, int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = RandomTemporaryName();
    if (linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
      return name;
    }
    if (errno != EEXIST) return "";
  }
  return "";
}

// Links the unnamed `fd` into the folder as `name`; fails with EEXIST when
// the name is taken.
bool LinkUnnamed(int fd, int folderFd, const std::string& name) {
  if (linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  // AT_EMPTY_PATH needs a privilege; the /proc name does the same for all.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(),
                AT_SYMLINK_FOLLOW) == 0;
}

// Moves `from` to `to` in the folder unless `to` exists (EEXIST).
bool RenameNoReplace(int folderFd, const std::string& from,
                     const std::string& to) {
  if (renameat2(folderFd, from.c_str(), folderFd, to.c_str(),
                RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: a hard link fails on an
  // existing name just as well.
  if (linkat(folderFd, from.c_str(), folderFd, to.c_str(), 0) != 0) {
    return false;
  }
  unlinkat(folderFd, from.c_str(), 0);
  return true;
}

// The folder `name` is in, with every link resolved; "" when it cannot be
// resolved (the open that follows says why).
std::string RealFolderOf(const fs::path& name) {
  const fs::path folder = name.has_parent_path() ? name.parent_path() : ".";
  std::unique_ptr<char, decltype(&std::free)> resolved(
      realpath(folder.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

bool IsUnder(const std::string& path, const std::string& folder) {
  return path == folder || path.rfind(folder + "/", 0) == 0;
}

// Whether `path`, or a link on the way from it to a file, names something in
// /dev itself, /dev/fd or /proc: the process's own streams (/dev/stdout,
// /proc/self/fd/1) and devices, which may stand for a file that a shell
// redirection opened (">> build.log") and must never be replaced by name.
bool ReachesProcessStream(const std::string& path) {
  fs::path current = path;
  for (int hop = 0; hop < 40; ++hop) {
    const std::string folder = RealFolderOf(current);
    if (folder.empty()) return false;
    if (folder == "/dev" || IsUnder(folder, "/dev/fd") ||
        IsUnder(folder, "/proc")) {
      return true;
    }
    struct stat status;
    if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return false;
    }
    std::error_code failure;
    const fs::path next = fs::read_symlink(current, failure);
    if (failure) return false;
    current = next.is_absolute() ? next : fs::path(folder) / next;
  }
  return true;  // a loop of links: nothing a file could be written at
}

const char* const ProcessStreamText =
    "it names a stream of the process or a device, not a regular file (- "
    "writes to standard output)";

// Where the bytes of `path` go: `path`, or the regular file a link names.
WriteStatus ResolveTarget(const std::string& path, bool overwrite,
                          LinkPolicy links, fs::path& target,
                          std::string& error) {
  target = path;
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) {
    const int failure = errno;
    if (failure == ENOENT && ReachesProcessStream(path)) {
      error = CannotWrite(path, ProcessStreamText);
      return WriteStatus::Failed;
    }
    if (failure == ENOENT) return WriteStatus::Written;
    error = CannotWrite(path, Reason(failure));
    return WriteStatus::Failed;
  }
  if (S_ISLNK(status.st_mode) && links == LinkPolicy::Refuse) {
    error = CannotWrite(path,
                        "it is a link, and a name the tool made is never "
                        "written through a link");
    return WriteStatus::Failed;
  }
  if (S_ISLNK(status.st_mode)) {
    // Written through to the file the link names, as cp does.
    if (stat(path.c_str(), &status) != 0) {
      error =
          CannotWrite(path, errno == ENOENT ? "it is a link to a missing file"
                                            : Reason(errno));
      return WriteStatus::Failed;
    }
    if (S_ISREG(status.st_mode)) {
      std::unique_ptr<char, decltype(&std::free)> resolved(
          realpath(path.c_str(), nullptr), &std::free);
      if (!resolved) {
        error = CannotWrite(path, Reason(errno));
        return WriteStatus::Failed;
      }
      target = resolved.get();
    }
  }
  if (!S_ISREG(status.st_mode)) {
    error = CannotWrite(path, KindText(status.st_mode));
    return WriteStatus::Failed;
  }
  if (ReachesProcessStream(path)) {
    error = CannotWrite(path, ProcessStreamText);
    return WriteStatus::Failed;
  }
  if (!overwrite) {
    error = ExistsText(path);
    return WriteStatus::Exists;
  }
  return WriteStatus::Written;
}

}  // namespace

WriteStatus CheckOutputTarget(const std::string& path, bool overwrite,
                              std::string& error, LinkPolicy links) {
  if (path == StandardOutputName) return WriteStatus::Written;
  fs::path target;
  return ResolveTarget(path, overwrite, links, target, error);
}

OutputFile::~OutputFile() { Discard(); }

EditorHandle OutputFile::Handle() const {
  return reinterpret_cast<EditorHandle>(intptr_t(m_fd));
}

WriteStatus OutputFile::Open(const std::string& path, bool overwrite,
                             std::string& error, LinkPolicy links) {
  Discard();
  m_path = path;
  m_overwrite = overwrite;
  fs::path target;
  const WriteStatus resolved =
      ResolveTarget(path, overwrite, links, target, error);
  if (resolved != WriteStatus::Written) return resolved;
  if (target.filename().empty()) {
    error = CannotWrite(path, "it names a directory");
    return WriteStatus::Failed;
  }
  m_name = target.filename().string();
  m_folder = target.has_parent_path() ? target.parent_path().string() : ".";
  m_folderFd = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_folderFd < 0) {
    error = CannotWrite(path, Reason(errno));
    return WriteStatus::Failed;
  }
  m_fd = openat(m_folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ||
                   errno == ENOENT)) {
    // No unnamed files here: an exclusive name nobody could have guessed,
    // never following a link.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
      m_temporaryName = RandomTemporaryName();
      m_fd = openat(m_folderFd, m_temporaryName.c_str(),
                    O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0666);
      if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) m_temporaryName.clear();
  }
  if (m_fd < 0) {
    error = CannotWrite(path, Reason(errno));
    Discard();
    return WriteStatus::Failed;
  }
  return WriteStatus::Written;
}

bool OutputFile::Write(const void* data, size_t size, std::string& error) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = write(m_fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = CannotWrite(m_path, Reason(put < 0 ? errno : ENOSPC));
      return false;
    }
    bytes += put;
    size -= size_t(put);
  }
  return true;
}

std::string OutputFile::WhyUnwritable(int64_t bytes) {
  static const char zeros[1 << 16] = {};
  if (lseek(m_fd, 0, SEEK_END) < 0) return Reason(errno);
  for (int64_t left = bytes; left > 0;) {
    const size_t part =
        left < int64_t(sizeof zeros) ? size_t(left) : sizeof zeros;
    const ssize_t put = write(m_fd, zeros, part);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return Reason(put < 0 ? errno : ENOSPC);
    left -= put;
  }
  return "";
}

WriteStatus OutputFile::OpenForStream(std::ostream& out, std::string& error) {
  Discard();
  m_path = StandardOutputName;
  m_stream = &out;
  const char* folder = std::getenv("TMPDIR");
  const std::string temporary = folder != nullptr && *folder ? folder : "/tmp";
  m_fd = open(temporary.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (m_fd < 0) {
    std::string name = temporary + "/.mirelle-XXXXXX";
    m_fd = mkostemp(name.data(), O_CLOEXEC);
    if (m_fd >= 0) unlink(name.c_str());
  }
  if (m_fd < 0) {
    error =
        "cannot make a temporary file in " + temporary + ": " + Reason(errno);
    return WriteStatus::Failed;
  }
  return WriteStatus::Written;
}

bool OutputFile::Rewind(std::string& error) {
  if (lseek(m_fd, 0, SEEK_SET) == 0) return true;
  error = "cannot read back the output: " + Reason(errno);
  return false;
}

long OutputFile::ReadSome(char* data, size_t size, std::string& error) {
  for (;;) {
    const ssize_t got = read(m_fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = "cannot read back the output: " + Reason(errno);
    return long(got);
  }
}

WriteStatus OutputFile::Place(std::string& error) {
  if (m_stream != nullptr) return PlaceInStream(error);
  WriteStatus status = WriteStatus::Written;
  int failure = 0;
  if (m_overwrite) {
    // The replaced file's mode carries over; then one rename replaces it.
    struct stat old;
    if (fstatat(m_folderFd, m_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISREG(old.st_mode)) {
        error = CannotWrite(m_path, KindText(old.st_mode));
        Discard();
        return WriteStatus::Failed;
      }
      fchmod(m_fd, old.st_mode & 07777);
    }
    if (m_temporaryName.empty()) {
      m_temporaryName = LinkUnderRandomName(m_folderFd, m_fd);
      if (m_temporaryName.empty()) failure = errno;
    }
    if (failure == 0 && renameat(m_folderFd, m_temporaryName.c_str(),
                                 m_folderFd, m_name.c_str()) == 0) {
      m_temporaryName.clear();
    } else if (failure == 0) {
      failure = errno;
    }
  } else {
    const bool placed =
        m_temporaryName.empty()
            ? LinkUnnamed(m_fd, m_folderFd, m_name)
            : RenameNoReplace(m_folderFd, m_temporaryName, m_name);
    if (placed) {
      m_temporaryName.clear();
    } else {
      failure = errno;
    }
  }
  if (failure == EEXIST && !m_overwrite) {
    error = ExistsText(m_path);
    status = WriteStatus::Exists;
  } else if (failure != 0) {
    error = CannotWrite(m_path, Reason(failure));
    status = WriteStatus::Failed;
  }
  Discard();
  return status;
}

void OutputFile::Discard() {
  m_stream = nullptr;
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  if (!m_temporaryName.empty() && m_folderFd >= 0) {
    unlinkat(m_folderFd, m_temporaryName.c_str(), 0);
  }
  m_temporaryName.clear();
  if (m_folderFd >= 0) close(m_folderFd);
  m_folderFd = -1;
}

}  // namespace mirelle::tool

#endif  // !_WIN32
