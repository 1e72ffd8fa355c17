// Lets a test make the program's operator new throw std::bad_alloc, to see
// how the module meets an exhausted heap.
#pragma once

namespace mirelle::testing {

// While an object lives, every operator new of the program throws.
class FailingAllocations {
 public:
  FailingAllocations();
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace mirelle::testing
