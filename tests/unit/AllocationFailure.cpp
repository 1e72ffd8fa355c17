// Replaces the global operator new and delete (all non-aligned forms, so
// that sanitizers see matching pairs) with malloc and free plus a switch.
#include "tests/unit/AllocationFailure.h"

#include <cstdlib>
#include <new>

namespace {
// Guard objects set these globals and the replaced operators read them on every call. Refuse comes
// first in both scalar forms; only the nothrow form then looks at refusingNothrow. The flags hold
// no nesting depth, so the end of an inner guard also ends an outer one of its kind.
bool failing = false;
bool failed = false;
bool refusingNothrow = false;
int nothrowRefused = 0;

// True once, for the first allocation while failing.
bool Refuse() {
  if (!failing) return false;
  // Disarmed before the caller throws, so exactly one allocation fails; failed stays set for
  // Failed().
  failing = false;
  failed = true;
  return true;
}
}  // namespace

namespace mirelle::testing {
FailNextAllocation::FailNextAllocation() {
  failing = true;
  failed = false;
}
FailNextAllocation::~FailNextAllocation() { failing = false; }
bool FailNextAllocation::Failed() const { return failed; }

RefuseNothrowAllocations::RefuseNothrowAllocations() {
  refusingNothrow = true;
  nothrowRefused = 0;
}
RefuseNothrowAllocations::~RefuseNothrowAllocations() {
  refusingNothrow = false;
}
int RefuseNothrowAllocations::Refused() const { return nothrowRefused; }
}  // namespace mirelle::testing

void* operator new(std::size_t size) {
  if (Refuse()) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for an exhausted heap, so a request for 0 bytes
  // asks for 1.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // A single armed failure is used up here as null, without counting in nothrowRefused.
  if (Refuse()) return nullptr;
  if (refusingNothrow) {
    ++nothrowRefused;
    return nullptr;
  }
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
