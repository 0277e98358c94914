// The text console as the run sees it: text written at the console cursor, key codes
// taken while an answer or a key is awaited, and the step end that the run passes after
// every step.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host_window.h"

namespace zubrik::console {

class TextConsole {
 public:
  explicit TextConsole(host::HostWindow& window) : window_(window) {}

  void write(std::string_view bytes) { window_.console_wrote(bytes); }

  // The text, then CR LF.
  void show_line(std::string_view text);

  // The next key code, waiting for it; double-clicks are passed over. Throws
  // WindowClosed when the window goes meanwhile.
  std::uint8_t next_key_code();

  // Waits for any key code or a double-click. Throws WindowClosed.
  void wait_for_key();

  void beep() { window_.beep(); }

  // Passed by the run after every step: a message check at the first step end and then
  // at every 11th. Throws WindowClosed when the check finds the window closed.
  void step_end() {
    if (steps_until_message_check_ == 0) {
      steps_until_message_check_ = kStepEndsBetweenChecks;
      message_check();
    } else {
      --steps_until_message_check_;
    }
  }

 private:
  static constexpr int kStepEndsBetweenChecks = 10;

  void message_check();

  host::HostWindow& window_;
  int steps_until_message_check_ = 0;
};

}  // namespace zubrik::console
