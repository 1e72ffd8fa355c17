// POSIX implementation: a file handle is a file descriptor in the pointer;
// resources come from a table linked into the native build, looked up
// without regard to letter case as Windows does.
#include <unistd.h>

#include <cerrno>
#include <strings.h>

#include <cstring>
#include <sys/stat.h>

#include "platform/EmbeddedResources.h"
#include "platform/Platform.h"

namespace mirelle::platform {
namespace {
int Descriptor(void* file) { return int(reinterpret_cast<intptr_t>(file)); }
}  // namespace

// The result fits in 32 bits, because `offset` is at most 0x7FFFFFFF and a successful seek from
// the start reports that same place.
uint32_t SetFilePosition(void* file, int32_t offset) {
  // A negative offset is answered before lseek() runs, so the file keeps its position.
  if (offset < 0) return InvalidPosition;
  const off_t at = lseek(Descriptor(file), off_t(offset), SEEK_SET);
  return at < 0 ? InvalidPosition : uint32_t(at);
}

bool ReadFile(void* file, void* buffer, uint32_t count, uint32_t* transferred) {
  ssize_t got;
  // A signal may interrupt read() before it moves any byte; only that failure is repeated. A short
  // count is not topped up here, and end of file returns true with a count of 0.
  do {
    got = read(Descriptor(file), buffer, count);
  } while (got < 0 && errno == EINTR);
  // On failure `*transferred` keeps its old value, so the return value has to be checked first.
  if (got < 0) return false;
  *transferred = uint32_t(got);
  return true;
}

bool WriteFile(void* file, const void* buffer, uint32_t count,
               uint32_t* transferred) {
  ssize_t put;
  // As with reading, a partial write returns true, and the caller learns of it from the count
  // alone.
  do {
    put = write(Descriptor(file), buffer, count);
  } while (put < 0 && errno == EINTR);
  if (put < 0) return false;
  *transferred = uint32_t(put);
  return true;
}

uint32_t FileSize(void* file) {
  struct stat info;
  if (fstat(Descriptor(file), &info) != 0) return InvalidPosition;
  // Only the low 32 bits stay: 0x140000000 bytes give 0x40000000.
  return uint32_t(uint64_t(info.st_size));
}

void* FindResource(void* /*module*/, const char* name, const char* type) {
  for (const EmbeddedResource* r = EmbeddedResources(); r->name != nullptr;
       ++r) {
    if (strcasecmp(r->name, name) == 0 && strcasecmp(r->type, type) == 0) {
      // The token is the table entry itself. The table is static, so the token stays valid;
      // SizeofResource and LockResource cast it back and only read it.
      return const_cast<EmbeddedResource*>(r);
    }
  }
  return nullptr;
}

uint32_t SizeofResource(void* /*module*/, void* resource) {
  return resource ? static_cast<EmbeddedResource*>(resource)->size : 0;
}

const void* LockResource(void* /*module*/, void* resource) {
  return resource ? static_cast<EmbeddedResource*>(resource)->data : nullptr;
}

namespace {
// Only the address matters: it makes the handle non-null before RememberModuleHandle is called.
int moduleToken;
void* loadedModule = &moduleToken;
}  // namespace

void* ModuleHandleAtLoad() { return loadedModule; }

void RememberModuleHandle(void* module) { loadedModule = module; }

}  // namespace mirelle::platform
