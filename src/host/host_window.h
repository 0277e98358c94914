// The console's window on the host. The console model (the text screen, the console
// cursor, line entry, key queue, message checks) is portable; a window only shows the
// screen, delivers key codes, double-clicks, breaks and close requests, and beeps.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/cp932.h"

namespace zubrik::host {

// What the window shows: 24 rows of 80 cells, each a byte of CP932 (a double-byte
// character takes two cells) and its colour, and the caret.
struct ScreenImage {
  static constexpr int kRows = 24;
  static constexpr int kColumns = 80;
  static constexpr std::uint8_t kWhiteOnBlack = 0x0F;

  std::array<std::uint8_t, kRows * kColumns> bytes{};
  std::array<std::uint8_t, kRows * kColumns> colours{};
  int cursor_row = 0;  // the console cursor
  int cursor_column = 0;
  bool caret_shown = false;  // only while an answer or a key is awaited
  int caret_row = 0;
  int caret_column = 0;

  std::uint8_t byte_at(int row, int column) const { return bytes[row * kColumns + column]; }
  std::string_view row_bytes(int row) const {
    return {reinterpret_cast<const char*>(bytes.data() + row * kColumns), kColumns};
  }
};

// What the window hands to the console while it handles its messages.
class WindowEvents {
 public:
  virtual void key_code(std::uint8_t code) = 0;
  virtual void double_click() = 0;
  virtual void window_closed() = 0;

 protected:
  ~WindowEvents() = default;
};

class HostWindow {
 public:
  virtual ~HostWindow() = default;

  // The screen the window shows from now on; it stays valid while the window lives.
  virtual void attach(const ScreenImage& screen) = 0;

  // The screen changed; the window repaints when it next handles its messages.
  virtual void invalidate() = 0;

  // A row the console cursor has left downwards for the first time (a line end, a wrap
  // or a scroll), with its trailing blanks removed.
  virtual void row_finished(std::string_view row) = 0;

  // Handles what is pending: repaint, size changes, input. With `wait`, first waits
  // until there is something to deliver. A message check passes wait = false; a line
  // entry and a key wait pass true.
  virtual void handle_messages(WindowEvents& events, bool wait) = 0;

  // Delivers the keys already typed that the window has not handed over yet (a window
  // whose keys wait in a queue of the system's), so that emptying the key queue drops
  // them too. Nothing else is handled; a window that reads keys only when asked has none.
  virtual void deliver_typed_keys(WindowEvents&) {}

  virtual void beep() = 0;

  // Closes the window for good; called once, by the run end.
  virtual void close() = 0;
};

}  // namespace zubrik::host
