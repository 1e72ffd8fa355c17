// The walk from DocumentInfo to the LayerEntry of a layer index.
#include <gtest/gtest.h>

#include "host/HostCallBlock.h"

namespace mirelle {
namespace {

struct EntryCase {
  int32_t index;
  int expected;  // position in the list, -1 = none
};

// The zeroed array leaves the last nextEntry null, so the chain is 0, 1, 2 and then its end.
// Indexes 3, 100 and INT32_MAX must stop at that null, and a negative index takes no step and
// yields the first entry.
TEST(FindLayerEntry, FollowsNextEntryIndexTimes) {
  LayerEntry entries[3] = {};
  entries[0].nextEntry = &entries[1];
  entries[1].nextEntry = &entries[2];
  DocumentInfo info = {};
  info.layerEntries = &entries[0];
  const EntryCase cases[] = {{0, 0},  {1, 1},        {2, 2},
                             {3, -1}, {100, -1},     {INT32_MAX, -1},
                             {-1, 0}, {INT32_MIN, 0}};
  for (const EntryCase& c : cases) {
    const LayerEntry* expected =
        c.expected < 0 ? nullptr : &entries[c.expected];
    EXPECT_EQ(FindLayerEntry(&info, c.index), expected) << c.index;
  }
}

TEST(FindLayerEntry, AnEmptyListOrNoInfoHasNoEntry) {
  // The zeroed info has a null layerEntries, so even -1, which otherwise yields the first entry,
  // finds nothing.
  DocumentInfo info = {};
  for (int32_t index : {-1, 0, 1}) {
    EXPECT_EQ(FindLayerEntry(&info, index), nullptr) << index;
    EXPECT_EQ(FindLayerEntry(nullptr, index), nullptr) << index;
  }
}

}  // namespace
}  // namespace mirelle
