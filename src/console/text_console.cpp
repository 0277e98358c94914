#include "console/text_console.h"

#include "core/key_codes.h"
#include "core/run_error.h"

namespace zubrik::console {

using core::BreakRequested;
using core::WindowClosed;

void TextConsole::show_line(std::string_view text) {
  write(text);
  write("\r\n");
}

void TextConsole::key_code(std::uint8_t code) {
  // The break key at once, even when the queue is full.
  if (code == core::code_of(core::KeyCode::ctrl_c)) break_flagged_ = true;
  if (!keys_.push(code)) window_.beep();
}

void TextConsole::message_check() {
  window_.handle_messages(*this, false);
  if (window_gone_) throw WindowClosed{};
}

void TextConsole::act_on_break() {
  break_flagged_ = false;
  throw BreakRequested{};
}

void TextConsole::wait_for_messages() {
  if (window_gone_) throw WindowClosed{};
  window_.handle_messages(*this, true);
  if (window_gone_) throw WindowClosed{};
}

std::uint8_t TextConsole::next_key_code() {
  for (;;) {
    if (const std::optional<std::uint8_t> code = keys_.pop()) return *code;
    wait_for_messages();
  }
}

void TextConsole::wait_for_key() {
  double_clicked_ = false;
  while (keys_.empty() && !double_clicked_) wait_for_messages();
}

}  // namespace zubrik::console
