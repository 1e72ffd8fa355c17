// Lets a test make one operator new of the program throw std::bad_alloc, or
// every nothrow one fail, to see how the module meets an exhausted heap.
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

// While an object lives, every nothrow operator new answers null: the
// allocations a module only wishes for are refused, as a heap that
// cannot give them would.
class RefuseNothrowAllocations {
 public:
  RefuseNothrowAllocations();
  ~RefuseNothrowAllocations();
  RefuseNothrowAllocations(const RefuseNothrowAllocations&) = delete;
  RefuseNothrowAllocations& operator=(const RefuseNothrowAllocations&) = delete;
  int Refused() const;  // how many were refused
};

}  // namespace mirelle::testing
