// The console's window on Windows: an ordinary top-level window (system menu, minimise
// and maximise boxes, sizing border, both scroll bars) titled with the program file name,
// opened at the top-left with a client area of exactly 80 x 24 cells and never larger;
// white on black, painted from the cell model; the 2-pixel caret only while the console
// waits and the window has the focus; the system menu's "コピー(&Y)" submenu; key
// messages turned into key codes (F10 and Alt pressed alone do nothing: no menu mode);
// double-clicks of any button; close requests.
//
// One thread: messages are handled only inside handle_messages (at message checks and
// while the console waits), so keys typed meanwhile wait in the thread's queue until
// then, or until the console empties its key queue, which takes them first. Whatever
// system code left in the floating-point flags meanwhile is cleared when either is done.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <string>

#include "host/host_process.h"
#include "host/win32/screen_painter.h"

namespace zubrik::host::win32 {

// The console window while it exists, else null (the fault handler's caption is its title).
HWND console_window_handle();

class ConsoleWindow final : public HostWindow {
 public:
  // `title` in CP932; `show_state` as ShowWindow takes it.
  static WindowOpening open(std::string_view title, int show_state);
  ~ConsoleWindow() override;

  void attach(const ScreenImage& screen) override { screen_ = &screen; }
  void invalidate() override;
  void row_finished(std::string_view) override {}
  void handle_messages(WindowEvents& events, bool wait) override;
  void deliver_typed_keys(WindowEvents& events) override;
  void beep() override;
  void close() override;

 private:
  enum class EventKind : std::uint8_t { key_code, double_click };
  struct Event {
    EventKind kind;
    std::uint8_t code;
  };

  ConsoleWindow(std::unique_ptr<ScreenPainter> painter, std::wstring caption);

  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT on_message(UINT message, WPARAM w, LPARAM l);

  void deliver(Event event);
  void deliver_pending();
  void on_character(wchar_t character);
  void on_key_down(WPARAM virtual_key);
  void on_copy_command(UINT id);
  void on_scroll(int bar, WORD request);
  void on_focus(bool gained);
  void on_paint();
  void on_min_max_info(MINMAXINFO& limits) const;
  void lay_out();
  void sync_caret();
  void copy_text();
  void copy_picture();
  SIZE full_window_size() const;

  HWND window_ = nullptr;
  std::unique_ptr<ScreenPainter> painter_;
  std::wstring caption_;  // of message boxes: the title and ".EXE"
  const ScreenImage* screen_ = nullptr;
  WindowEvents* events_ = nullptr;  // while handle_messages runs
  std::deque<Event> pending_;       // delivered while no handle_messages ran
  bool delivered_ = false;
  bool closed_ = false;
  bool focused_ = false;
  bool caret_made_ = false;
  bool caret_visible_ = false;
  bool laying_out_ = false;
  ScrollLayout layout_;
  int first_row_ = 0;
  int first_column_ = 0;
};

}  // namespace zubrik::host::win32
