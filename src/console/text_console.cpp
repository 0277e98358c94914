#include "console/text_console.h"

#include "console/run_error.h"

namespace zubrik::console {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}

void TextConsole::show_line(std::string_view text) {
  write(text);
  write(kLineEnd);
}

std::uint8_t TextConsole::next_key_code() {
  for (;;) {
    const host::WindowEvent event = window_.wait_for_event();
    switch (event.kind) {
      case host::WindowEvent::Kind::key_code: return event.key_code;
      case host::WindowEvent::Kind::double_click: continue;
      case host::WindowEvent::Kind::closed: throw WindowClosed{};
    }
  }
}

void TextConsole::wait_for_key() {
  const host::WindowEvent event = window_.wait_for_event();
  if (event.kind == host::WindowEvent::Kind::closed) throw WindowClosed{};
}

void TextConsole::message_check() {
  if (!window_.check_messages()) throw WindowClosed{};
}

}  // namespace zubrik::console
