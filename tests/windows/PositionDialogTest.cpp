// Where the exported dialog procedure puts dialogs of chosen sizes and
// styles, against the rectangles and metrics the system reports.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/windows/BuiltModule.h"

namespace mirelle::wintest {
namespace {

// Goes through void* because the lookup returns a different function pointer type. A failed lookup
// stays null, which SetUp turns into a fatal failure.
DLGPROC ExportedProc() {
  return reinterpret_cast<DLGPROC>(reinterpret_cast<void*>(
      ::GetProcAddress(LoadedModule(), "_GenericProc@16")));
}

// An in-memory dialog template without controls, size in dialog units.
class DialogTemplate {
 public:
  // The style must not contain DS_SETFONT, because no font fields are stored behind the three zero
  // words.
  DialogTemplate(DWORD style, short cx, short cy) {
    DLGTEMPLATE t{};
    t.style = style;
    t.cx = cx;
    t.cy = cy;
    std::memcpy(m_words, &t, sizeof t);  // menu, class, title: all zero
  }
  const DLGTEMPLATE* get() const {
    return reinterpret_cast<const DLGTEMPLATE*>(m_words);
  }

 private:
  // DLGTEMPLATE takes 18 bytes, so this is 9 + 3 = 12 words. The alignment is needed because the
  // system expects a template on a four-byte boundary.
  alignas(4) WORD m_words[sizeof(DLGTEMPLATE) / 2 + 3] = {};
};

constexpr DWORD kFramed = WS_POPUP | WS_CAPTION | DS_MODALFRAME;

// The metrics are read when the fixture is constructed, so expectations follow the machine's
// screen and theme instead of fixed pixel values.
struct Screen {
  int width = ::GetSystemMetrics(SM_CXSCREEN);
  int height = ::GetSystemMetrics(SM_CYSCREEN);
  int button = ::GetSystemMetrics(SM_CXSIZE);
};

class PositionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(LoadedModule(), nullptr) << MIRELLE_DLL_PATH;
    ASSERT_NE(ExportedProc(), nullptr);
  }
  // Also runs after a fatal failure in a test. The dialog goes first because it is owned by the
  // parent, and destroying an owner destroys its owned windows too.
  void TearDown() override {
    if (dialog) ::DestroyWindow(dialog);
    if (parent) ::DestroyWindow(parent);
  }
  // A borderless parent: its client area is exactly x, y, width, height.
  void MakeParent(int x, int y, int width, int height) {
    parent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, x, y, width, height,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    RECT r;
    ::GetWindowRect(parent, &r);
    // The tests compute their expectations from the requested coordinates, so a parent placed
    // elsewhere has to stop here.
    ASSERT_EQ(r.left, x);
    ASSERT_EQ(r.top, y);
  }
  // Creates the dialog (modeless: the placement happens at WM_INITDIALOG)
  // and returns its window rectangle.
  RECT Open(DWORD style, short cx, short cy) {
    const DialogTemplate t(style, cx, cy);
    dialog = ::CreateDialogIndirectParamA(::GetModuleHandleA(nullptr), t.get(),
                                          parent, ExportedProc(), 0);
    // Stays all zero if creation fails; tests therefore check dialog before they trust the
    // rectangle.
    RECT r{};
    if (dialog) ::GetWindowRect(dialog, &r);
    return r;
  }
  static int Width(const RECT& r) { return r.right - r.left; }
  static int Height(const RECT& r) { return r.bottom - r.top; }

  Screen screen;
  HWND parent = nullptr;
  HWND dialog = nullptr;
};

TEST_F(PositionDialogTest, CentredOverTheParentLessTheCorrection) {
  MakeParent(40, 20, 400, 300);
  for (bool menu : {true, false}) {
    const RECT r = Open(kFramed | (menu ? WS_SYSMENU : 0), 80, 50);
    ASSERT_NE(dialog, nullptr);
    // With a button width of 18 the correction is 18 with a system menu and 18 - 6 = 12 without.
    const int correction =
        menu ? screen.button : screen.button - screen.button / 3;
    // A dialog 200 wide and 120 high, with a correction of 18, belongs at x = 40 + 100 - 18 = 122
    // and y = 20 + 180 / 3 = 80.
    EXPECT_EQ(r.left, 40 + (400 - Width(r)) / 2 - correction) << menu;
    EXPECT_EQ(r.top, 20 + (300 - Height(r)) / 3) << menu;
    ::DestroyWindow(dialog);
    // Cleared so that TearDown does not destroy the same window again.
    dialog = nullptr;
  }
}

TEST_F(PositionDialogTest, WithoutParentOverTheDesktop) {
  const RECT r = Open(kFramed | WS_SYSMENU, 80, 50);
  ASSERT_NE(dialog, nullptr);
  RECT desktop;
  ::GetClientRect(::GetDesktopWindow(), &desktop);
  EXPECT_EQ(r.left, (desktop.right - Width(r)) / 2 - screen.button);
  EXPECT_EQ(r.top, (desktop.bottom - Height(r)) / 3);
}

TEST_F(PositionDialogTest, LargerThanTheParentGoesToItsCornerLessCorrection) {
  MakeParent(100, 90, 30, 20);
  const RECT r = Open(kFramed | WS_SYSMENU, 80, 50);
  ASSERT_NE(dialog, nullptr);
  // Centring a dialog wider than its parent would give a negative offset. The expected offset is 0
  // instead, leaving only the correction: 100 - 18 = 82 for a button width of 18. The top has no
  // correction.
  EXPECT_EQ(r.left, 100 - screen.button);
  EXPECT_EQ(r.top, 90);
}

TEST_F(PositionDialogTest, NegativeXWhoseRightEdgeIsOnScreenStays) {
  MakeParent(0, 0, 10, 10);
  const RECT r = Open(kFramed | WS_SYSMENU, 80, 50);
  ASSERT_NE(dialog, nullptr);
  // A left edge beyond the screen is kept here, unlike the overhang at the right and bottom in the
  // next test.
  EXPECT_EQ(r.left, -screen.button);
  EXPECT_EQ(r.top, 0);
}

TEST_F(PositionDialogTest, PulledBackInsideTheRightAndBottomEdges) {
  MakeParent(screen.width - 40, screen.height - 30, 30, 20);
  const RECT r = Open(kFramed, 80, 50);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(r.right, screen.width);
  EXPECT_EQ(r.bottom, screen.height);
}

TEST_F(PositionDialogTest, LargerThanTheScreenGoesToZero) {
  MakeParent(50, 40, 30, 20);
  const RECT r = Open(kFramed, 3000, 3000);
  ASSERT_NE(dialog, nullptr);
  // Confirms the premise: a dialog reduced to fit the screen would not exercise this case.
  ASSERT_GT(Width(r), screen.width) << "the system shrank the dialog";
  ASSERT_GT(Height(r), screen.height) << "the system shrank the dialog";
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
}

}  // namespace
}  // namespace mirelle::wintest
