// The text console: text written on the text screen, key codes taken from the key queue
// while an answer or a key is awaited, and the step ends that a run passes after every
// step (message checks that handle the window's messages, breaks, the window closed).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/key_queue.h"
#include "console/text_screen.h"
#include "core/step_ends.h"
#include "host/host_window.h"

namespace zubrik::console {

class TextConsole final : private host::WindowEvents, private core::StepEnds::MessageCheck {
 public:
  explicit TextConsole(host::HostWindow& window)
      : window_(window), screen_(window), step_ends_(*this, core::StepEnds::Checks::call_outside) {}
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  TextScreen& screen() { return screen_; }

  void write(std::string_view bytes) { screen_.write(bytes); }

  // The text, then CR LF.
  void show_line(std::string_view text);

  // The next key code from the key queue, waiting for one while handling the window's
  // messages. Keys typed before the question are taken first. Throws WindowClosed.
  std::uint8_t next_key_code();

  // Waits for any key code or a double-click, handling messages. Throws WindowClosed.
  void wait_for_key();

  // Empties the key queue, with the keys the window still holds for it.
  void flush_keys() {
    window_.deliver_typed_keys(*this);
    keys_.flush();
  }
  bool window_exists() const { return !window_gone_; }
  void beep() { window_.beep(); }

  // The step ends of a run on this console: a message check at the first step end and
  // then at every 11th, and a pending break acted on at every one. Throws WindowClosed
  // when the check finds the window closed, BreakRequested for a break.
  core::StepEnds& step_ends() { return step_ends_; }
  void step_end() { step_ends_.pass(); }

 private:
  void check_messages() override;
  void wait_for_messages();

  // What the window delivers.
  void key_code(std::uint8_t code) override;
  void double_click() override { double_clicked_ = true; }
  void window_closed() override { window_gone_ = true; }

  host::HostWindow& window_;
  TextScreen screen_;
  KeyQueue keys_;
  core::StepEnds step_ends_;
  bool window_gone_ = false;
  bool double_clicked_ = false;
  std::optional<std::uint8_t> held_lead_byte_;  // until its trail byte arrives
};

}  // namespace zubrik::console
