// A console window for unit tests: key codes come from a script, whatever the console
// writes is kept, and the script running out counts as the window being closed.
#pragma once

#include <deque>
#include <string>

#include "host/host_window.h"

namespace zubrik::testing {

class ScriptWindow final : public host::HostWindow {
 public:
  explicit ScriptWindow(std::string keys = {}) { type(keys); }

  void type(const std::string& keys) {
    for (const char c : keys) events.push_back({Kind::key_code, static_cast<std::uint8_t>(c)});
  }
  void double_click() { events.push_back({Kind::double_click, 0}); }

  void console_wrote(std::string_view bytes) override { written.append(bytes); }
  bool check_messages() override {
    ++message_checks;
    return !closed_at_check;
  }
  host::WindowEvent wait_for_event() override {
    if (events.empty()) return {Kind::closed, 0};
    const host::WindowEvent event = events.front();
    events.pop_front();
    return event;
  }
  void beep() override { ++beeps; }
  void close() override { closed = true; }

  std::string written;
  std::deque<host::WindowEvent> events;
  int beeps = 0;
  int message_checks = 0;
  bool closed_at_check = false;
  bool closed = false;

 private:
  using Kind = host::WindowEvent::Kind;
};

}  // namespace zubrik::testing
