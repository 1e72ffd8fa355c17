// The editor's suites as the module holds them: acquired once on first use,
// failures raised as SuiteFailure, released in a fixed order, and the
// module's allocator on top of the buffer suite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/Editor.h"
#include "entry/ModuleState.h"
#include "entry/PluginMain.h"
#include "host/SuiteHolder.h"

namespace mirelle {
namespace {

// Checks how the module acquires, keeps and releases the editor's suites, and how its buffer
// allocator behaves on top of them. The free functions under test work on the holders and the
// suite access in State(), which outlives a single test. The constructor's call points that state
// at the test's own editor, and the destructor restores the access and releases everything, so
// that no table of a finished editor stays behind. The editor's counters and release log serve as
// the evidence.
const std::string bufferName = "Velder Buffer Suite for Plug-ins";
const std::string handleName = "Velder Handle Suite for Plug-ins";
const std::string colorName = "Velder ColorSpace Suite for Plug-ins";
const std::string actionName = "3eb7c480-8797-11d1-8da7-00c04fd5f7ee";

class SuiteHolderTest : public ::testing::Test {
 protected:
  SuiteHolderTest() : editor(&PluginMain) {
    // A call without a handler makes this editor's block and suites current.
    editor.Call(25);
  }
  // Some tests set the access to null, and without access ReleaseAllSuites releases nothing, so it
  // is restored first. The two checks then show that every acquired suite was released, and none
  // that was not held.
  ~SuiteHolderTest() override {
    State().suiteAccess = editor.Block().suiteAccess;
    ReleaseAllSuites();
    EXPECT_EQ(editor.SuitesHeld(), 0);
    EXPECT_EQ(editor.SeenFaults().releasesUnheld, 0);
  }

  // Returns the status carried by the SuiteFailure. If nothing is thrown, the test is marked as
  // failed here, and the 0 returned only satisfies the signature.
  uint32_t FailureOf(const void* (*acquire)()) {
    try {
      acquire();
    } catch (const SuiteFailure& failure) {
      return failure.status;
    }
    ADD_FAILURE() << "no SuiteFailure";
    return 0;
  }

  editor::Editor editor;
};

// Wrappers that give the accessors, which return references to different table types, the one
// signature FailureOf takes.
const void* AcquireBuffers() { return &Buffers(); }
const void* AcquireHandles() { return &Handles(); }

TEST_F(SuiteHolderTest, HoldersKnowTheirSuitesBeforeUse) {
  struct Known {
    SuiteIndex index;
    // Refers to the constants above, which outlive the table.
    const std::string& name;
    int32_t version;
  };
  const Known known[] = {{SuiteBuffer, bufferName, 1},
                         {SuiteHandle, handleName, 2},
                         {SuiteColorSpace, colorName, 1},
                         {SuiteActionControl, actionName, 3}};
  for (const Known& k : known) {
    EXPECT_EQ(State().suites[k.index].name, k.name);
    EXPECT_EQ(State().suites[k.index].version, k.version);
    EXPECT_FALSE(SuiteHeld(k.index));
  }
  // The array is larger than the four suites checked here; its length is pinned separately.
  EXPECT_EQ(int(sizeof(State().suites) / sizeof(State().suites[0])), 22);
}

TEST_F(SuiteHolderTest, ASuiteIsAcquiredOnFirstUseOnly) {
  EXPECT_TRUE(editor.HeldSuites().empty());
  const BufferSuite* first = &Buffers();
  const BufferSuite* again = &Buffers();
  EXPECT_EQ(first, again);
  // Still one after two calls, so the second call took the table from the holder and did not
  // acquire the suite again.
  EXPECT_EQ(editor.HeldSuites().at(bufferName), 1);
  EXPECT_EQ(editor.SuitesHeld(), 1);
  EXPECT_TRUE(SuiteHeld(SuiteBuffer));
  EXPECT_FALSE(SuiteHeld(SuiteHandle));
}

TEST_F(SuiteHolderTest, NoSuiteAccessRaisesParm) {
  State().suiteAccess = nullptr;
  EXPECT_EQ(FailureOf(AcquireBuffers), 0x5061726Du);
  // Pins the constant itself, while the line above pins the value that is thrown.
  EXPECT_EQ(NoSuiteAccess, 0x5061726Du);
  EXPECT_FALSE(SuiteHeld(SuiteBuffer));
}

// A failed attempt must not stick: each round asks the editor again and gets the new status. The
// holder keeps it signed and the exception carries it unsigned, so -1 arrives as 0xFFFFFFFF.
TEST_F(SuiteHolderTest, TheEditorsStatusIsRaisedAndKept) {
  for (int32_t status : {7, -1, 0x12345678}) {
    editor.FailSuite(handleName, status);
    EXPECT_EQ(FailureOf(AcquireHandles), uint32_t(status));
    EXPECT_EQ(State().suites[SuiteHandle].status, status);
    EXPECT_FALSE(SuiteHeld(SuiteHandle));
  }
  // Zero lifts the failure, and the next use then succeeds and overwrites the status kept from the
  // last one.
  editor.FailSuite(handleName, 0);
  EXPECT_NO_THROW(Handles());
  EXPECT_EQ(State().suites[SuiteHandle].status, 0);
  EXPECT_TRUE(SuiteHeld(SuiteHandle));
}

TEST_F(SuiteHolderTest, AHeldSuiteIsUsedEvenWhenAccessGoesAway) {
  Buffers();
  State().suiteAccess = nullptr;
  EXPECT_NO_THROW(Buffers());
}

TEST_F(SuiteHolderTest, ReleaseOrderIsActionHandleBufferColourSpace) {
  // Acquired in an order that matches the release order neither forwards nor backwards, so a
  // release that simply followed the order of acquisition would fail the test.
  ColorSpaces();
  Buffers();
  ActionControl();
  Handles();
  EXPECT_EQ(editor.SuitesHeld(), 4);
  editor.ClearReleaseLog();
  ReleaseAllSuites();
  const std::vector<std::string> expected = {actionName, handleName, bufferName,
                                             colorName};
  EXPECT_EQ(editor.ReleaseLog(), expected);
  EXPECT_EQ(editor.SuitesHeld(), 0);
  for (SuiteIndex i :
       {SuiteBuffer, SuiteHandle, SuiteColorSpace, SuiteActionControl}) {
    EXPECT_FALSE(SuiteHeld(i));
  }
  ReleaseAllSuites();  // nothing is held: nothing released twice
  EXPECT_EQ(editor.ReleaseLog().size(), 4u);
}

TEST_F(SuiteHolderTest, OnlyHeldSuitesAreReleased) {
  Handles();
  editor.ClearReleaseLog();
  ReleaseAllSuites();
  EXPECT_EQ(editor.ReleaseLog(), std::vector<std::string>{handleName});
}

TEST_F(SuiteHolderTest, WithoutAccessNothingIsReleasedAndTheHoldersStay) {
  Buffers();
  State().suiteAccess = nullptr;
  editor.ClearReleaseLog();
  // The holder must keep its table here. If it were cleared without a release, the editor would go
  // on counting the suite as held and the fixture could no longer return it.
  ReleaseAllSuites();
  EXPECT_TRUE(editor.ReleaseLog().empty());
  EXPECT_TRUE(SuiteHeld(SuiteBuffer));
  // The fixture releases it once access is back.
}

TEST_F(SuiteHolderTest, TheFourSuitesReachTheEditorsEntries) {
  uint32_t id = 0;
  ActionControl().stringToId("layerName", &id);
  EXPECT_NE(id, 0u);
  EditorHandle handle = Handles().newHandle(8);
  ASSERT_NE(handle, nullptr);
  void* memory = nullptr;
  // The third argument receives the address of the locked memory; the same entry called with 0
  // unlocks it before the handle is disposed of.
  Handles().setHandleLock(handle, 1, &memory, nullptr);
  EXPECT_NE(memory, nullptr);
  Handles().setHandleLock(handle, 0, &memory, nullptr);
  editor.DisposeHandle(handle);
  uint8_t gray[4] = {0, 10, 0, 0};
  EXPECT_EQ(ColorSpaces().convert8(ColorSpaceRgb, 0, gray, 1), 0);
}

TEST_F(SuiteHolderTest, UnloadReleasesWhatIsStillHeld) {
  SuiteAccessTable* access = editor.Block().suiteAccess;
  editor.ClearReleaseLog();
  {
    ModuleState unloading;  // as the module's own state at unload
    unloading.suiteAccess = access;
    for (SuiteIndex i : {SuiteColorSpace, SuiteBuffer}) {
      SuiteHolder& holder = unloading.suites[i];
      ASSERT_EQ(
          access->acquireSuite(holder.name, holder.version, &holder.table), 0);
    }
    ASSERT_EQ(editor.SuitesHeld(), 2);
  }
  // Acquired as colour space, then buffer, but released the other way round, in keeping with the
  // fixed order.
  EXPECT_EQ(editor.ReleaseLog(),
            (std::vector<std::string>{bufferName, colorName}));
  EXPECT_EQ(editor.SuitesHeld(), 0);
}

// ---- the module's allocator -----------------------------------------------

TEST_F(SuiteHolderTest, AllocateBufferGivesExactlyTheAskedSize) {
  void* block = AllocateBuffer(100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(editor.LiveBuffers(), 1);
  EXPECT_EQ(editor.LiveBufferBytes(), 100);
  DisposeBuffer(block);
  EXPECT_EQ(editor.LiveBuffers(), 0);
  EXPECT_EQ(editor.SeenFaults().foreignDisposals, 0);
}

// A block of another size would break callers that rely on the size they asked for, so the
// allocator gives it back and returns null.
TEST_F(SuiteHolderTest, AGrantOfAnotherSizeCountsAsNoneAndIsReturned) {
  editor.ShrinkBufferRequest(1);
  EXPECT_EQ(AllocateBuffer(100), nullptr);
  EXPECT_EQ(editor.BuffersGranted(), 1);  // the editor did grant it...
  EXPECT_EQ(editor.LiveBuffers(), 0);     // ...and got it back
}

TEST_F(SuiteHolderTest, ARefusedRequestGivesNull) {
  editor.RefuseBufferRequest(1);
  EXPECT_EQ(AllocateBuffer(10), nullptr);
  // The refusal applies to one request only, and the allocator works again straight after it.
  void* next = AllocateBuffer(10);
  EXPECT_NE(next, nullptr);
  DisposeBuffer(next);
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

TEST_F(SuiteHolderTest, SixtyFourBitSizesOutsideTheEditorsRangeAreRefused) {
  const int64_t requests = editor.BufferRequests();
  // Widened before the addition, since INT32_MAX + 1 would overflow an int. The value is
  // 2147483648, one more than the editor's signed size can hold.
  EXPECT_EQ(AllocateBuffer64(int64_t(INT32_MAX) + 1), nullptr);
  EXPECT_EQ(AllocateBuffer64(-1), nullptr);
  EXPECT_EQ(editor.BufferRequests(), requests);  // never asked
  void* block = AllocateBuffer64(12);
  EXPECT_NE(block, nullptr);
  DisposeBuffer(block);
}

TEST_F(SuiteHolderTest, DisposingNullAsksNothing) {
  State().suiteAccess = nullptr;  // would raise if it touched the suite
  EXPECT_NO_THROW(DisposeBuffer(nullptr));
  EXPECT_EQ(editor.SeenFaults().nullDisposals, 0);
}

// A missing suite is told apart from a refused buffer: this throws, whereas a refusal returns
// null.
TEST_F(SuiteHolderTest, AllocatingWithoutTheBufferSuiteRaises) {
  editor.FailSuite(bufferName, 99);
  EXPECT_THROW(AllocateBuffer(10), SuiteFailure);
  EXPECT_EQ(editor.BufferRequests(), 0);
}

}  // namespace
}  // namespace mirelle
