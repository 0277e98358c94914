#include "console/text_console.h"

#include "core/cp932.h"
#include "core/key_codes.h"
#include "core/run_error.h"

namespace zubrik::console {

using core::WindowClosed;

void TextConsole::show_line(std::string_view text) {
  write(text);
  write("\r\n");
}

// A double-byte character arrives as its lead byte and then its trail byte. It goes into
// the queue whole or not at all: a lead byte whose trail byte found the queue full would
// pair with whatever key comes next, an Enter included.
void TextConsole::key_code(std::uint8_t code) {
  // The break key at once, even when the queue is full.
  if (code == core::code_of(core::KeyCode::ctrl_c)) step_ends_.flag_break();
  if (held_lead_byte_) {
    const std::uint8_t lead = *held_lead_byte_;
    held_lead_byte_.reset();
    if (keys_.room() < 2) {
      window_.beep();
      return;
    }
    keys_.push(lead);
    keys_.push(code);
    return;
  }
  if (core::is_lead_byte(code)) {
    held_lead_byte_ = code;
    return;
  }
  if (!keys_.push(code)) window_.beep();
}

void TextConsole::check_messages() {
  window_.handle_messages(*this, false);
  if (window_gone_) throw WindowClosed{};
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
