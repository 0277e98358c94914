// A console window for unit tests: key codes come from a script, finished rows are kept,
// and the script running out counts as the window being closed.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "host/host_window.h"

namespace zubrik::testing {

class ScriptWindow final : public host::HostWindow {
 public:
  explicit ScriptWindow(std::string keys = {}) { type(keys); }

  // Keys the operator gives while the console waits.
  void type(const std::string& keys) {
    for (const char c : keys) waiting.push_back({Kind::key_code, static_cast<std::uint8_t>(c)});
  }
  void double_click() { waiting.push_back({Kind::double_click, 0}); }
  // Keys typed while the run computes: delivered at the next message check.
  void type_ahead(const std::string& keys) { ahead += keys; }

  void attach(const host::ScreenImage& image) override { screen = &image; }
  void invalidate() override { ++invalidations; }
  void row_finished(std::string_view row) override { rows.emplace_back(row); }
  void handle_messages(host::WindowEvents& events, bool wait) override {
    ++(wait ? waits : message_checks);
    for (const char c : ahead) events.key_code(static_cast<std::uint8_t>(c));
    ahead.clear();
    if (!wait) {
      if (closed_at_check) events.window_closed();
      return;
    }
    if (waiting.empty()) {
      events.window_closed();
      return;
    }
    const Event event = waiting.front();
    waiting.pop_front();
    if (event.kind == Kind::double_click) {
      events.double_click();
    } else {
      events.key_code(event.code);
    }
  }
  void beep() override { ++beeps; }
  void close() override { closed = true; }

  // Row `row` of the screen, without its trailing blanks.
  std::string screen_row(int row) const {
    std::string text(
        reinterpret_cast<const char*>(screen->bytes.data()) + row * host::ScreenImage::kColumns,
        host::ScreenImage::kColumns);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  const host::ScreenImage* screen = nullptr;
  std::vector<std::string> rows;  // finished rows, in order
  std::string ahead;
  int beeps = 0;
  int message_checks = 0;
  int waits = 0;
  int invalidations = 0;
  bool closed_at_check = false;
  bool closed = false;

 private:
  enum class Kind { key_code, double_click };
  struct Event {
    Kind kind;
    std::uint8_t code;
  };
  std::deque<Event> waiting;
};

}  // namespace zubrik::testing
