// The end of every step of a run: a message check at the first step end and then at
// every 11th, and a break flagged meanwhile acted on at every one.
//
// The front end that runs the steps gives the message check: the console handles its
// window's messages there (keys, a close request); the command line looks whether it was
// asked to stop. The counting is the same for both, and costs the run a decrement and a
// test a step: only every 11th step end calls out.
#pragma once

#include <cstdint>

#include "core/run_error.h"

namespace zubrik::core {

class StepEnds {
 public:
  class MessageCheck {
   public:
    // May flag a break or throw WindowClosed.
    virtual void check_messages() = 0;

   protected:
    ~MessageCheck() = default;
  };

  // Whether a message check calls code other than the program's own (a window
  // procedure): such code may leave a floating-point flag raised, which the conversion's
  // next checked operation meets.
  enum class Checks : bool { stay_within_the_program, call_outside };

  StepEnds(MessageCheck& check, Checks checks) : check_(check), checks_(checks) {}
  StepEnds(const StepEnds&) = delete;
  StepEnds& operator=(const StepEnds&) = delete;

  // Throws BreakRequested for a flagged break (clearing the flag), or what the message
  // check throws.
  void pass() {
    if (steps_until_message_check_ == 0) {
      steps_until_message_check_ = kStepEndsBetweenChecks;
      if (checks_ == Checks::call_outside) ++calls_outside_;
      check_.check_messages();
    } else {
      --steps_until_message_check_;
    }
    if (break_flagged_) act_on_break();
  }

  // `count` step ends at once, as the command line's conversion passes those of a mesh
  // record formed in one go: the counting goes on as if each had been passed, one message
  // check stands for every check among them, and a break flagged is acted on at the last.
  void pass_at_once(std::uint32_t count) {
    if (count == 0) return;
    if (count > static_cast<std::uint32_t>(steps_until_message_check_)) {
      // The first check comes at step end steps_until_message_check_ + 1, then one every 11th.
      const std::uint32_t after_first_check = count - steps_until_message_check_ - 1;
      constexpr std::uint32_t kCycle = kStepEndsBetweenChecks + 1;
      steps_until_message_check_ =
          kStepEndsBetweenChecks - static_cast<int>(after_first_check % kCycle);
      if (checks_ == Checks::call_outside) calls_outside_ += 1 + after_first_check / kCycle;
      check_.check_messages();
    } else {
      steps_until_message_check_ -= static_cast<int>(count);
    }
    if (break_flagged_) act_on_break();
  }

  // Whether the message checks call code outside the program.
  Checks checks() const { return checks_; }

  // A break asked for (Ctrl+C, an interrupt or a stop from outside): acted on at the next
  // step end.
  void flag_break() { break_flagged_ = true; }

  // The message checks so far that called code outside the program.
  std::uint64_t calls_outside() const { return calls_outside_; }

 private:
  static constexpr int kStepEndsBetweenChecks = 10;

  [[noreturn]] void act_on_break() {
    break_flagged_ = false;
    throw BreakRequested{};
  }

  MessageCheck& check_;
  const Checks checks_;
  std::uint64_t calls_outside_ = 0;
  int steps_until_message_check_ = 0;
  bool break_flagged_ = false;
};

}  // namespace zubrik::core
