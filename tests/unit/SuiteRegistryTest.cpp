// The editor's suites as the module holds them: acquired once on first use,
// failures raised as SuiteFailure, released in a fixed order, and the
// module's allocator on top of the buffer suite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/Editor.h"
#include "entry/ModuleState.h"
#include "entry/PluginMain.h"
#include "host/Host.h"

namespace mirelle {
namespace {

// Checks a SuiteRegistry that belongs to the test: how it acquires suites on demand, keeps them,
// releases them in a fixed order and allocates buffers through them. The registry is a member of
// the fixture and gets only the editor's access table, so its holders start out fresh in every
// test. Each test drives the registry and then reads the editor's counters and release log to see
// what reached the other side. One test uses a ModuleState instead, to cover the release at
// unload.
const std::string bufferName = "Velder Buffer Suite for Plug-ins";
const std::string handleName = "Velder Handle Suite for Plug-ins";
const std::string colorName = "Velder ColorSpace Suite for Plug-ins";
const std::string actionName = "3eb7c480-8797-11d1-8da7-00c04fd5f7ee";

class SuiteRegistryTest : public ::testing::Test {
 protected:
  SuiteRegistryTest() : editor(&PluginMain) {
    // A registry of the test's own on this editor's suites.
    suites.access = editor.Block().suiteAccess;
  }
  // Access is put back first because some tests clear it, and ReleaseAll does nothing without it.
  // The counts are read afterwards: no suite may still be held, and none may have been released
  // without being held.
  ~SuiteRegistryTest() override {
    suites.access = editor.Block().suiteAccess;
    suites.ReleaseAll();
    EXPECT_EQ(editor.SuitesHeld(), 0);
    EXPECT_EQ(editor.SeenFaults().releasesUnheld, 0);
  }

  // Hands the fixture's registry to the given function and returns the status of the SuiteFailure
  // it throws. Without a throw the test is recorded as failed, and the 0 has no meaning of its
  // own.
  uint32_t FailureOf(const void* (*acquire)(SuiteRegistry&)) {
    try {
      acquire(suites);
    } catch (const SuiteFailure& failure) {
      return failure.status;
    }
    ADD_FAILURE() << "no SuiteFailure";
    return 0;
  }

  // Declared before the registry, so the editor is destroyed after it and the access table stays
  // valid for as long as the registry exists.
  editor::Editor editor;
  SuiteRegistry suites;
};

// Plain functions that call one accessor each and drop the table's type, so that both fit the
// pointer FailureOf expects.
const void* AcquireBuffers(SuiteRegistry& suites) { return &suites.Buffers(); }
const void* AcquireHandles(SuiteRegistry& suites) { return &suites.Handles(); }

TEST_F(SuiteRegistryTest, HoldersKnowTheirSuitesBeforeUse) {
  struct Known {
    SuiteIndex index;
    const std::string& name;
    int32_t version;
  };
  const Known known[] = {{SuiteBuffer, bufferName, 1},
                         {SuiteHandle, handleName, 2},
                         {SuiteColorSpace, colorName, 1},
                         {SuiteActionControl, actionName, 3}};
  for (const Known& k : known) {
    EXPECT_EQ(suites.holders[k.index].name, k.name);
    EXPECT_EQ(suites.holders[k.index].version, k.version);
    EXPECT_FALSE(suites.Held(k.index));
  }
  // Pins the number of holders, of which only four are looked at above.
  EXPECT_EQ(int(sizeof(suites.holders) / sizeof(suites.holders[0])), 22);
}

TEST_F(SuiteRegistryTest, ASuiteIsAcquiredOnFirstUseOnly) {
  EXPECT_TRUE(editor.HeldSuites().empty());
  const BufferSuite* first = &suites.Buffers();
  const BufferSuite* again = &suites.Buffers();
  EXPECT_EQ(first, again);
  // Two calls, one acquisition: the second returned the table already in the holder. The same
  // address alone would not prove it, since the editor could hand out one table twice.
  EXPECT_EQ(editor.HeldSuites().at(bufferName), 1);
  EXPECT_EQ(editor.SuitesHeld(), 1);
  EXPECT_TRUE(suites.Held(SuiteBuffer));
  EXPECT_FALSE(suites.Held(SuiteHandle));
}

TEST_F(SuiteRegistryTest, NoSuiteAccessRaisesParm) {
  // The fixture has already set the access, so it is cleared before the first use; a suite
  // acquired earlier would not need it any more.
  suites.access = nullptr;
  EXPECT_EQ(FailureOf(AcquireBuffers), 0x5061726Du);
  EXPECT_EQ(NoSuiteAccess, 0x5061726Du);
  EXPECT_FALSE(suites.Held(SuiteBuffer));
}

TEST_F(SuiteRegistryTest, TheEditorsStatusIsRaisedAndKept) {
  // The three values cover a positive, a negative and a large status. Each must reach the caller
  // unchanged apart from the cast to unsigned, and each new attempt has to ask the editor again
  // because the failed one left the suite not held.
  for (int32_t status : {7, -1, 0x12345678}) {
    editor.FailSuite(handleName, status);
    EXPECT_EQ(FailureOf(AcquireHandles), uint32_t(status));
    EXPECT_EQ(suites.holders[SuiteHandle].status, status);
    EXPECT_FALSE(suites.Held(SuiteHandle));
  }
  editor.FailSuite(handleName, 0);
  EXPECT_NO_THROW(suites.Handles());
  // Success overwrites the status of the last failure.
  EXPECT_EQ(suites.holders[SuiteHandle].status, 0);
  EXPECT_TRUE(suites.Held(SuiteHandle));
}

TEST_F(SuiteRegistryTest, AHeldSuiteIsUsedEvenWhenAccessGoesAway) {
  suites.Buffers();
  suites.access = nullptr;
  EXPECT_NO_THROW(suites.Buffers());
}

TEST_F(SuiteRegistryTest, ReleaseOrderIsActionHandleBufferColourSpace) {
  // The order of these calls differs from the expected release order and from its reverse, so only
  // a fixed order inside ReleaseAll can pass.
  suites.ColorSpaces();
  suites.Buffers();
  suites.ActionControl();
  suites.Handles();
  EXPECT_EQ(editor.SuitesHeld(), 4);
  editor.ClearReleaseLog();
  suites.ReleaseAll();
  const std::vector<std::string> expected = {actionName, handleName, bufferName,
                                             colorName};
  EXPECT_EQ(editor.ReleaseLog(), expected);
  EXPECT_EQ(editor.SuitesHeld(), 0);
  for (SuiteIndex i :
       {SuiteBuffer, SuiteHandle, SuiteColorSpace, SuiteActionControl}) {
    EXPECT_FALSE(suites.Held(i));
  }
  suites.ReleaseAll();  // nothing is held: nothing released twice
  // The log was not cleared in between, so four entries mean that the second call added none.
  EXPECT_EQ(editor.ReleaseLog().size(), 4u);
}

TEST_F(SuiteRegistryTest, OnlyHeldSuitesAreReleased) {
  suites.Handles();
  editor.ClearReleaseLog();
  suites.ReleaseAll();
  EXPECT_EQ(editor.ReleaseLog(), std::vector<std::string>{handleName});
}

TEST_F(SuiteRegistryTest, WithoutAccessNothingIsReleasedAndTheHoldersStay) {
  suites.Buffers();
  suites.access = nullptr;
  editor.ClearReleaseLog();
  // Nothing can be returned without access, and the holder must not forget its table: the editor
  // still counts the suite as held, and a later ReleaseAll has to find it.
  suites.ReleaseAll();
  EXPECT_TRUE(editor.ReleaseLog().empty());
  EXPECT_TRUE(suites.Held(SuiteBuffer));
  // The fixture releases it once access is back.
}

TEST_F(SuiteRegistryTest, TheFourSuitesReachTheEditorsEntries) {
  uint32_t id = 0;
  suites.ActionControl().stringToId("layerName", &id);
  EXPECT_NE(id, 0u);
  EditorHandle handle = suites.Handles().newHandle(8);
  ASSERT_NE(handle, nullptr);
  void* memory = nullptr;
  // Locking with 1 stores the memory's address in the third argument; the call with 0 further down
  // undoes the lock before the handle is given back.
  suites.Handles().setHandleLock(handle, 1, &memory, nullptr);
  EXPECT_NE(memory, nullptr);
  suites.Handles().setHandleLock(handle, 0, &memory, nullptr);
  editor.DisposeHandle(handle);
  uint8_t gray[4] = {0, 10, 0, 0};
  EXPECT_EQ(suites.ColorSpaces().convert8(ColorSpaceRgb, 0, gray, 1), 0);
}

TEST_F(SuiteRegistryTest, UnloadReleasesWhatIsStillHeld) {
  SuiteAccessTable* access = editor.Block().suiteAccess;
  editor.ClearReleaseLog();
  {
    ModuleState unloading;  // as the module's own state at unload
    // This state has a registry of its own, separate from the fixture's. Its holders are filled
    // straight from the access table, and it is then left to the destructor at the closing brace
    // to release them.
    unloading.host.suites.access = access;
    for (SuiteIndex i : {SuiteColorSpace, SuiteBuffer}) {
      SuiteHolder& holder = unloading.host.suites.holders[i];
      ASSERT_EQ(
          access->acquireSuite(holder.name, holder.version, &holder.table), 0);
    }
    ASSERT_EQ(editor.SuitesHeld(), 2);
  }
  // Buffer comes before colour space although it was acquired second, which matches the order
  // ReleaseAll keeps.
  EXPECT_EQ(editor.ReleaseLog(),
            (std::vector<std::string>{bufferName, colorName}));
  EXPECT_EQ(editor.SuitesHeld(), 0);
}

// ---- the module's allocator -----------------------------------------------

TEST_F(SuiteRegistryTest, AllocateBufferGivesExactlyTheAskedSize) {
  void* block = suites.AllocateBuffer(100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(editor.LiveBuffers(), 1);
  EXPECT_EQ(editor.LiveBufferBytes(), 100);
  suites.DisposeBuffer(block);
  EXPECT_EQ(editor.LiveBuffers(), 0);
  EXPECT_EQ(editor.SeenFaults().foreignDisposals, 0);
}

// The allocator compares the granted size with the one asked for. On a difference it returns the
// block to the editor and answers null, so a caller never has to check the size itself.
TEST_F(SuiteRegistryTest, AGrantOfAnotherSizeCountsAsNoneAndIsReturned) {
  editor.ShrinkBufferRequest(1);
  EXPECT_EQ(suites.AllocateBuffer(100), nullptr);
  EXPECT_EQ(editor.BuffersGranted(), 1);  // the editor did grant it...
  EXPECT_EQ(editor.LiveBuffers(), 0);     // ...and got it back
}

TEST_F(SuiteRegistryTest, ARefusedRequestGivesNull) {
  editor.RefuseBufferRequest(1);
  EXPECT_EQ(suites.AllocateBuffer(10), nullptr);
  // Shows that a refusal leaves the registry usable: the next request is granted.
  void* next = suites.AllocateBuffer(10);
  EXPECT_NE(next, nullptr);
  suites.DisposeBuffer(next);
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

TEST_F(SuiteRegistryTest, SixtyFourBitSizesOutsideTheEditorsRangeAreRefused) {
  const int64_t requests = editor.BufferRequests();
  // The cast makes the addition 64-bit and gives 2147483648, just past the signed 32-bit limit; -1
  // tests the other end. Both are turned down before the editor is asked.
  EXPECT_EQ(suites.AllocateBuffer64(int64_t(INT32_MAX) + 1), nullptr);
  EXPECT_EQ(suites.AllocateBuffer64(-1), nullptr);
  EXPECT_EQ(editor.BufferRequests(), requests);  // never asked
  void* block = suites.AllocateBuffer64(12);
  EXPECT_NE(block, nullptr);
  suites.DisposeBuffer(block);
}

TEST_F(SuiteRegistryTest, DisposingNullAsksNothing) {
  suites.access = nullptr;  // would raise if it touched the suite
  EXPECT_NO_THROW(suites.DisposeBuffer(nullptr));
  EXPECT_EQ(editor.SeenFaults().nullDisposals, 0);
}

TEST_F(SuiteRegistryTest, AllocatingWithoutTheBufferSuiteRaises) {
  // Set before the first allocation, because the buffer suite is acquired only then. The failure
  // is thrown rather than returned as null, so it cannot be mistaken for a refused buffer, and no
  // request is made.
  editor.FailSuite(bufferName, 99);
  EXPECT_THROW(suites.AllocateBuffer(10), SuiteFailure);
  EXPECT_EQ(editor.BufferRequests(), 0);
}

}  // namespace
}  // namespace mirelle
