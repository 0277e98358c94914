// The console's window on the host. The console model (text, cursor, line entry, key
// codes, message checks) is portable; a window only shows what the console writes,
// delivers key codes, double-clicks and close requests, and beeps.
#pragma once

#include <cstdint>
#include <string_view>

namespace zubrik::host {

struct WindowEvent {
  enum class Kind : std::uint8_t { key_code, double_click, closed };
  Kind kind = Kind::closed;
  std::uint8_t key_code = 0;  // for Kind::key_code: one byte of CP932, or a control code
};

class HostWindow {
 public:
  virtual ~HostWindow() = default;

  // Bytes the console wrote at its cursor (CP932; CR and LF are the only control bytes).
  virtual void console_wrote(std::string_view bytes) = 0;

  // A message check: handles what is pending without waiting. Returns false once the
  // window has been closed.
  virtual bool check_messages() = 0;

  // Waits until the operator gives a key code or a double-click, or the window goes.
  // Called only while the console waits for an answer or for a key.
  virtual WindowEvent wait_for_event() = 0;

  virtual void beep() = 0;

  // Closes the window for good; called once, by the run end.
  virtual void close() = 0;
};

}  // namespace zubrik::host
