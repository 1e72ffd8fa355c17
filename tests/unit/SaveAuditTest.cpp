// Save-side details checked against the editor's contract: the blend
// lookups of the action-control suite take whatever identifier the editor
// writes, whatever status it answers with.
#include <gtest/gtest.h>

#include <cstring>

#include "document/Description.h"
#include "editor/Editor.h"
#include "host/Host.h"
#include "host/Protocol.h"
#include "tests/support/DirectModuleScope.h"

namespace mirelle {
namespace {

constexpr uint32_t LinearDodgeId = 0x11110000;
constexpr uint32_t SubtractionId = 0x22220000;

// The answer of the action-control suite below.
int32_t g_lookupStatus = 0;
bool g_lookupWrites = true;

int32_t StringToIdWithStatus(const char* text, uint32_t* identifier) {
  if (g_lookupWrites) {
    if (std::strcmp(text, "linearDodge") == 0) *identifier = LinearDodgeId;
    if (std::strcmp(text, "blendSubtraction") == 0) *identifier = SubtractionId;
  }
  return g_lookupStatus;
}

const ActionControlSuite StatusSuite = {nullptr, StringToIdWithStatus};

class SaveAuditTest : public ::testing::Test {
 protected:
  SaveAuditTest() : editor(editor::LoadModule()), scope(editor) {
    // The holder is filled by hand: the module then uses this table as if
    // it had been acquired.
    scope.Suites().holders[SuiteActionControl].table = &StatusSuite;
  }
  ~SaveAuditTest() override {
    scope.Suites().holders[SuiteActionControl].table =
        nullptr;  // never acquired
  }

  editor::Editor editor;
  testing::DirectModuleScope scope;
};

TEST_F(SaveAuditTest, BlendLookupStatusesAreNotExamined) {
  struct Case {
    int32_t status;
    bool writes;
    uint32_t key;
    int32_t code;
  };
  const Case cases[] = {
      {0, true, LinearDodgeId, 5},
      {0, true, SubtractionId, 8},
      // A lookup that answers a failure but writes its identifier counts.
      {-1, true, LinearDodgeId, 5},
      {1, true, SubtractionId, 8},
      // Nothing written: the identifiers match no key; the fixed table
      // still decides.
      {-1, false, LinearDodgeId, 0},
      {0, false, SubtractionId, 0},
      {-1, false, 0, 0},
      {0, false, 0, 0},
      {-1, false, FourCharCode("Mltp"), 2},
      {-1, true, FourCharCode("Dfrn"), 7},
  };
  for (const Case& c : cases) {
    g_lookupStatus = c.status;
    g_lookupWrites = c.writes;
    EXPECT_EQ(BlendKeyToCode(c.key), c.code)
        << "status " << c.status << " writes " << c.writes << " key "
        << std::hex << c.key;
  }
  g_lookupStatus = 0;
  g_lookupWrites = true;
}

}  // namespace
}  // namespace mirelle
