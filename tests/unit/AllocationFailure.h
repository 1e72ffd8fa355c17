// Lets a test make one operator new of the program throw std::bad_alloc, to
// see how the module meets an exhausted heap.
#pragma once

namespace mirelle::testing {

// While an object lives, the first operator new of the program throws;
// later ones succeed (so that the editor's own bookkeeping still works).
class FailNextAllocation {
 public:
  FailNextAllocation();
  ~FailNextAllocation();
  FailNextAllocation(const FailNextAllocation&) = delete;
  FailNextAllocation& operator=(const FailNextAllocation&) = delete;
  bool Failed() const;  // whether an allocation was refused
};

}  // namespace mirelle::testing
