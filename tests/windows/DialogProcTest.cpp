// The exported dialog procedure driving real dialogs under a (virtual)
// display: placement, the object's calls, and the ending on OK and Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "resources/DialogObject.h"
#include "tests/windows/BuiltModule.h"

namespace mirelle::wintest {
namespace {

DLGPROC ExportedProc() {
  // The name is the decorated form of a 32-bit stdcall function with 16 bytes of arguments. The
  // result is null if the DLL does not export it, which the fixtures check before any use.
  return reinterpret_cast<DLGPROC>(reinterpret_cast<void*>(
      ::GetProcAddress(LoadedModule(), "_GenericProc@16")));
}

struct Message {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  bool operator==(const Message& o) const {
    return message == o.message && wParam == o.wParam && lParam == o.lParam;
  }
};

// A dialog object of the test's own making, recording every call.
class RecordingObject : public DialogObject {
 public:
  int32_t OnInit() override {
    ++inits;
    // Window and rectangle are noted inside the call, so a test can tell that the dialog had
    // already been placed when OnInit ran.
    windowAtInit = window;
    ::GetWindowRect(static_cast<HWND>(window), &rectAtInit);
    if (whenInitialised) whenInitialised(static_cast<HWND>(window));
    return 1;
  }
  int32_t OnCommand(uint32_t itemId) override {
    commands.push_back(itemId);
    // The procedure answers 1 to WM_COMMAND even though this returns 0.
    return 0;
  }
  int32_t OnMessage(uint32_t message, uintptr_t wParam,
                    intptr_t lParam) override {
    messages.push_back({message, wParam, lParam});
    return 1;  // GenericProc answers 0 whatever the object says
  }
  bool Saw(uint32_t message) const {
    for (const Message& m : messages) {
      if (m.message == message) return true;
    }
    return false;
  }

  int inits = 0;
  void* windowAtInit = nullptr;
  RECT rectAtInit{};
  std::vector<uint32_t> commands;
  std::vector<Message> messages;
  // Runs inside OnInit. Tests use it to post messages, which wait in the queue until the dialog's
  // own loop fetches them in order.
  std::function<void(HWND)> whenInitialised;
};

// Wraps the exported procedure to see each message's answer and to end a
// dialog that a broken procedure would never end.
struct Spy {
  HWND dialog = nullptr;
  // -1 means that WM_INITDIALOG has not been answered yet; the tests expect 0 or 1.
  INT_PTR initAnswer = -1;
  RECT rectAfterInit{};
  std::function<void(HWND)> afterInit;
  bool timedOut = false;
};
// A dialog procedure gets no pointer of its own, and the parameter of WM_INITDIALOG already
// carries the dialog object, so the spy is reached through this global. It is set from SetUp to
// TearDown.
Spy* activeSpy = nullptr;
constexpr UINT_PTR kSafetyTimer = 0x5AFE;

INT_PTR CALLBACK SpyProc(HWND window, UINT message, WPARAM wParam,
                         LPARAM lParam) {
  // Caught before forwarding, so that neither the exported procedure nor the object sees the spy's
  // timer.
  if (message == WM_TIMER && wParam == kSafetyTimer) {
    activeSpy->timedOut = true;
    ::EndDialog(window, -1);
    return 1;
  }
  const INT_PTR answer = ExportedProc()(window, message, wParam, lParam);
  // The exported procedure has already handled the message at this point, so the rectangle shows
  // where it put the dialog. The timer gives the dialog 10 seconds to end.
  if (message == WM_INITDIALOG) {
    activeSpy->dialog = window;
    activeSpy->initAnswer = answer;
    ::GetWindowRect(window, &activeSpy->rectAfterInit);
    ::SetTimer(window, kSafetyTimer, 10000, nullptr);
    if (activeSpy->afterInit) activeSpy->afterInit(window);
  }
  return answer;
}

void PostCommand(HWND window, WORD itemId, WORD notification) {
  ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(itemId, notification), 0);
}

// A borderless top-level window: its client area is its window rectangle.
HWND MakeParent(int x, int y, int width, int height) {
  return ::CreateWindowExA(0, "STATIC", "parent", WS_POPUP | WS_VISIBLE, x, y,
                           width, height, nullptr, nullptr, nullptr, nullptr);
}

class DialogProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(LoadedModule(), nullptr) << MIRELLE_DLL_PATH;
    ASSERT_NE(ExportedProc(), nullptr);
    activeSpy = &spy;
  }
  void TearDown() override {
    activeSpy = nullptr;
    if (parent) ::DestroyWindow(parent);
    // A run that ended through the timer returned -1 and is reported here as well, whatever the
    // test itself compared.
    EXPECT_FALSE(spy.timedOut) << "the dialog did not end by itself";
  }
  INT_PTR RunModal(int templateId, HWND owner, RecordingObject* object) {
    // Blocks until the dialog ends and returns the value given to EndDialog. The template comes
    // from the DLL, but the procedure is the spy, which forwards to the exported one.
    return ::DialogBoxParamA(LoadedModule(), MAKEINTRESOURCEA(templateId),
                             owner, SpyProc, reinterpret_cast<LPARAM>(object));
  }

  Spy spy;
  HWND parent = nullptr;
};

// Where the dialog belongs over a reference area of the screen: centred
// horizontally less the caption correction, a third of the free height
// down (for dialogs that fit the reference area and the screen).
POINT CentredOver(const RECT& area, const RECT& dialog, bool systemMenu) {
  // For a 300 by 190 dialog over the area 20, 30, 520, 430 and a caption button 36 wide, the
  // correction is 36 with a system menu and 36 - 12 = 24 without. Left is then 20 + 100 - 36 = 84
  // or 20 + 100 - 24 = 96, and top is 30 + 210 / 3 = 100.
  int correction = ::GetSystemMetrics(SM_CXSIZE);
  if (!systemMenu) correction -= correction / 3;
  const int width = dialog.right - dialog.left;
  const int height = dialog.bottom - dialog.top;
  return {area.left + (area.right - area.left - width) / 2 - correction,
          area.top + (area.bottom - area.top - height) / 3};
}

TEST_F(DialogProcTest, InformationBoxPlacedDrivenAndCancelled) {
  parent = MakeParent(20, 30, 500, 400);
  ASSERT_NE(parent, nullptr);
  RecordingObject object;
  object.whenInitialised = [](HWND dialog) {
    PostCommand(dialog, IDOK, 1);  // OK with a notification: no ending
    PostCommand(dialog, 7, 0);     // any other item: only OnCommand
    ::PostMessageA(dialog, WM_USER + 1, 11, 22);
    PostCommand(dialog, IDCANCEL, 0);  // ends with 2
    PostCommand(dialog, IDOK, 0);      // never arrives
  };
  EXPECT_EQ(RunModal(16000, parent, &object), IDCANCEL);

  EXPECT_EQ(object.inits, 1);
  EXPECT_EQ(object.windowAtInit, spy.dialog);
  EXPECT_EQ(spy.initAnswer, 1);
  // OnCommand hears of every command that arrives, including OK with a notification and the Cancel
  // that ends the dialog. The final OK is absent because the dialog was gone before it could be
  // fetched.
  EXPECT_EQ(object.commands, (std::vector<uint32_t>{1, 7, 2}));
  EXPECT_NE(std::find(object.messages.begin(), object.messages.end(),
                      Message{WM_USER + 1, 11, 22}),
            object.messages.end());
  EXPECT_FALSE(object.Saw(WM_DESTROY));

  // Placed before OnInit ran: 16000 has no system menu.
  const RECT area{20, 30, 520, 430};
  const POINT at = CentredOver(area, object.rectAtInit, false);
  EXPECT_EQ(object.rectAtInit.left, at.x);
  EXPECT_EQ(object.rectAtInit.top, at.y);

  // WM_DESTROY forgot the object: a later message does not reach it.
  const size_t seen = object.messages.size();
  // The parent is still a valid window here and serves as the target. The object is remembered by
  // the procedure and not per window, so a leftover one would receive this message.
  ExportedProc()(parent, WM_USER + 2, 0, 0);
  EXPECT_EQ(object.messages.size(), seen);
}

TEST_F(DialogProcTest, InspectionBoxWithSystemMenuEndsOnOk) {
  parent = MakeParent(10, 5, 600, 460);
  ASSERT_NE(parent, nullptr);
  RecordingObject object;
  object.whenInitialised = [](HWND dialog) {
    PostCommand(dialog, IDCANCEL, BN_DOUBLECLICKED);  // no ending
    PostCommand(dialog, IDOK, 0);
  };
  EXPECT_EQ(RunModal(16050, parent, &object), IDOK);
  EXPECT_EQ(object.inits, 1);
  // Cancel comes first with a nonzero notification code and is passed on without ending the
  // dialog; the plain OK after it ends it.
  EXPECT_EQ(object.commands, (std::vector<uint32_t>{2, 1}));

  const POINT at = CentredOver({10, 5, 610, 465}, object.rectAtInit, true);
  EXPECT_EQ(object.rectAtInit.left, at.x);
  EXPECT_EQ(object.rectAtInit.top, at.y);
}

TEST_F(DialogProcTest, WithoutObjectStillPlacedAndEndedByOkOrCancel) {
  for (WORD button : {WORD(IDOK), WORD(IDCANCEL)}) {
    parent = MakeParent(30, 40, 520, 420);
    ASSERT_NE(parent, nullptr);
    // With no object there is no OnInit to post from, so the spy's own hook does it. The button is
    // captured by value for this round of the loop.
    spy.afterInit = [button](HWND dialog) {
      PostCommand(dialog, button, 3);  // a notification: no ending
      ::PostMessageA(dialog, WM_USER + 3, 0, 0);
      PostCommand(dialog, button, 0);
    };
    EXPECT_EQ(RunModal(16000, parent, nullptr), button);
    // Without an object the procedure answers 0 to WM_INITDIALOG, yet it has still placed the
    // dialog.
    EXPECT_EQ(spy.initAnswer, 0);
    const POINT at = CentredOver({30, 40, 550, 460}, spy.rectAfterInit, false);
    EXPECT_EQ(spy.rectAfterInit.left, at.x) << button;
    EXPECT_EQ(spy.rectAfterInit.top, at.y) << button;
    ::DestroyWindow(parent);
    // Cleared so that TearDown does not destroy the last parent a second time.
    parent = nullptr;
  }
}

// GenericProc called directly on a plain window, for the answers and the
// routing of each message.
class DirectCallTest : public ::testing::Test {
 protected:
  static LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return ::DefWindowProcA(w, m, wp, lp);
  }
  void SetUp() override {
    ASSERT_NE(LoadedModule(), nullptr) << MIRELLE_DLL_PATH;
    proc = ExportedProc();
    ASSERT_NE(proc, nullptr);
    // The class stays registered for the life of the process. In later tests registering it again
    // fails, and the window is made from the class that is already there.
    WNDCLASSA plain{};
    plain.lpfnWndProc = PlainProc;
    plain.hInstance = ::GetModuleHandleA(nullptr);
    plain.lpszClassName = "MirellePlainWindow";
    ::RegisterClassA(&plain);
    window =
        ::CreateWindowExA(0, "MirellePlainWindow", "before", WS_POPUP, 0, 0,
                          100, 80, nullptr, nullptr, plain.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    // The recording objects are locals of the test body and no longer exist here. WM_DESTROY drops
    // the pointer without calling through it, so the next test does not start with a dangling one.
    proc(window, WM_DESTROY, 0, 0);  // leave no object behind
    ::DestroyWindow(window);
  }
  LRESULT Init(DialogObject* object) {
    return proc(window, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(object));
  }
  std::string Text() const {
    char text[64] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
  }

  DLGPROC proc = nullptr;
  HWND window = nullptr;
};

TEST_F(DirectCallTest, AnswersPerMessage) {
  RecordingObject object;
  EXPECT_EQ(Init(&object), 1);
  EXPECT_EQ(object.window, window);
  // The answers do not follow the object: OnCommand returned 0 and OnMessage returns 1, while the
  // procedure answers 1 and 0. After WM_DESTROY and an initialisation without an object, both
  // answers stay the same.
  EXPECT_EQ(proc(window, WM_COMMAND, MAKEWPARAM(9, 0), 0), 1);
  EXPECT_EQ(proc(window, WM_USER, 5, 6), 0) << "OnMessage answered 1";
  EXPECT_EQ(proc(window, WM_DESTROY, 0, 0), 0);
  EXPECT_EQ(Init(nullptr), 0);
  EXPECT_EQ(proc(window, WM_COMMAND, MAKEWPARAM(9, 0), 0), 1);
  EXPECT_EQ(proc(window, WM_USER, 5, 6), 0);
}

TEST_F(DirectCallTest, CommandItemIsTheLow16BitsUnsigned) {
  RecordingObject object;
  Init(&object);
  // 0xFFFE must arrive as 65534. Taken as a signed 16-bit number it would be -2 and widen to
  // 0xFFFFFFFE. The upper half, 0x1234, is the notification code and must not leak into the item.
  proc(window, WM_COMMAND, MAKEWPARAM(0xFFFE, 0x1234), 0);
  EXPECT_EQ(object.commands, (std::vector<uint32_t>{0xFFFE}));
}

TEST_F(DirectCallTest, OtherMessagesGoToTheObjectAndNotToTheSystem) {
  RecordingObject object;
  Init(&object);
  EXPECT_EQ(proc(window, WM_SETTEXT, 0, LPARAM("by the object")), 0);
  // DefWindowProc would have changed the window's text, so the old text shows that the message
  // stopped at the object.
  EXPECT_EQ(Text(), "before");
  // Exactly one message also means that WM_INITDIALOG went to OnInit and was not repeated through
  // OnMessage.
  ASSERT_EQ(object.messages.size(), 1u);
  EXPECT_EQ(object.messages[0].message, UINT(WM_SETTEXT));
}

TEST_F(DirectCallTest, WithoutObjectOtherMessagesGoToDefWindowProc) {
  Init(nullptr);
  // The system's handling takes effect, as the new text shows, but the answer is still 0.
  EXPECT_EQ(proc(window, WM_SETTEXT, 0, LPARAM("by the system")), 0);
  EXPECT_EQ(Text(), "by the system");
}

TEST_F(DirectCallTest, DestroyForgetsTheObjectWithoutCallingIt) {
  RecordingObject object;
  Init(&object);
  proc(window, WM_DESTROY, 0, 0);
  // Sent after the object was forgotten: neither the message nor the command may reach it, and
  // WM_DESTROY itself must not have been recorded either.
  proc(window, WM_USER, 0, 0);
  proc(window, WM_COMMAND, MAKEWPARAM(5, 0), 0);
  EXPECT_TRUE(object.messages.empty());
  EXPECT_TRUE(object.commands.empty());
}

TEST_F(DirectCallTest, SecondDialogTakesOverAndEitherDestroyClears) {
  RecordingObject first;
  RecordingObject second;
  Init(&first);
  // There is room for one object only. The second initialisation replaces the first, and from then
  // on messages go to the second alone.
  Init(&second);
  proc(window, WM_USER, 1, 0);
  EXPECT_TRUE(first.messages.empty());
  EXPECT_EQ(second.messages.size(), 1u);
  // Clearing does not bring the first object back: the message after this reaches neither of them.
  proc(window, WM_DESTROY, 0, 0);
  proc(window, WM_USER, 2, 0);
  EXPECT_TRUE(first.messages.empty());
  EXPECT_EQ(second.messages.size(), 1u);
  EXPECT_EQ(first.inits, 1);
  EXPECT_EQ(second.inits, 1);
}

}  // namespace
}  // namespace mirelle::wintest
