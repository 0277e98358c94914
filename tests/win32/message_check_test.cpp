// What the console window leaves behind when it has handled messages, on a real window
// under wine: key messages still in the thread's queue go with the key queue when it is
// emptied, and floating-point flags that some window procedure of the thread (an input
// method, the system's own code) left set are cleared, so the next checked operation of
// the conversion cannot raise a false 5, 6 or 11.
#include <windows.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <optional>

#include "console/text_console.h"
#include "conversion/extended_arithmetic.h"
#include "host/win32/console_window.h"
#include "host/win32/floating_point.h"

namespace zubrik::host::win32 {
namespace {

// A window procedure that leaves division by zero (SSE) and overflow (x87) flagged when
// it gets a character.
LRESULT CALLBACK flag_setter(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message != WM_CHAR) return DefWindowProcW(window, message, w, l);
  volatile double zero = 0.0;
  volatile double quotient = 1.0 / zero;
  volatile long double largest = LDBL_MAX;
  volatile long double product = largest * largest;
  (void)quotient;
  (void)product;
  return 0;
}

class ConsoleWindowMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowOpening opening = ConsoleWindow::open("MessageCheckTest", SW_SHOWNOACTIVATE);
    ASSERT_TRUE(opening.window);
    window_ = std::move(opening.window);
    console_.emplace(*window_);
  }
  void TearDown() override { reset_floating_point(); }

  void post_character(wchar_t character) {
    PostMessageW(console_window_handle(), WM_CHAR, character, 1);
  }

  std::unique_ptr<HostWindow> window_;
  std::optional<console::TextConsole> console_;
};

TEST_F(ConsoleWindowMessages, KeysStillInTheThreadQueueGoWithTheKeyQueue) {
  post_character(L'x');
  PostMessageW(console_window_handle(), WM_KEYDOWN, VK_HOME, 1);
  post_character(L'\r');
  console_->flush_keys();
  post_character(L'y');
  EXPECT_EQ(console_->next_key_code(), 'y');
}

TEST_F(ConsoleWindowMessages, FlagsLeftSetByAWindowProcedureAreClearedAtTheEnd) {
  WNDCLASSW kind{};
  kind.lpfnWndProc = flag_setter;
  kind.hInstance = GetModuleHandleW(nullptr);
  kind.lpszClassName = L"Zubrik01FlagSetter";
  RegisterClassW(&kind);
  const HWND setter = CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, kind.hInstance, nullptr);
  ASSERT_NE(setter, nullptr);

  reset_floating_point();
  SendMessageW(setter, WM_CHAR, L'a', 1);
  ASSERT_EQ(conversion::raised_exceptions(), FE_DIVBYZERO | FE_OVERFLOW)
      << "the window procedure must leave the flags set";

  const struct {
    const char* what;
    void (*handle)(console::TextConsole& console);
  } handlings[] = {
      {"a message check", [](console::TextConsole& console) { console.step_end(); }},
      {"a wait for a key code", [](console::TextConsole& console) { console.next_key_code(); }},
      {"emptying the key queue", [](console::TextConsole& console) { console.flush_keys(); }},
  };
  for (const auto& handling : handlings) {
    console_.emplace(*window_);  // an empty key queue, the first step end to come
    reset_floating_point();
    PostMessageW(setter, WM_CHAR, L'a', 1);
    post_character(L'b');  // what the wait is waiting for
    handling.handle(*console_);
    EXPECT_EQ(conversion::raised_exceptions(), 0) << handling.what;
    MSG left;  // the characters a case left in the thread's queue
    while (PeekMessageW(&left, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
  }
  DestroyWindow(setter);
}

}  // namespace
}  // namespace zubrik::host::win32
