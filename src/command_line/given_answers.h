// The command line's front end of the conversion run: the base name and the item count
// it already holds, handed over as they are; no progress lines shown; and a stop request
// from outside (the batch interrupted) flagged as a break at the next message check, so
// that the run ends through its run end and every output it has begun gets its 0x1A.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "conversion/run_front_end.h"

namespace zubrik::command_line {

class GivenAnswers final : public conversion::RunFrontEnd,
                           private core::StepEnds::MessageCheck {
 public:
  // `also_stop`: a second request, for a run that may be stopped on its own (one range of
  // a file converted on several threads).
  GivenAnswers(std::string base_name, std::int16_t item_count, const std::atomic<bool>& stop,
               const std::atomic<bool>* also_stop = nullptr)
      : base_name_(std::move(base_name)),
        item_count_(item_count),
        stop_(stop),
        also_stop_(also_stop),
        step_ends_(*this, core::StepEnds::Checks::stay_within_the_program) {}

  std::string base_name() override { return base_name_; }
  std::int16_t item_count() override { return item_count_; }
  void show_progress_line(std::string_view) override {}
  std::string closing_answer() override { return {}; }
  core::StepEnds& step_ends() override { return step_ends_; }

 private:
  void check_messages() override {
    if (stop_.load(std::memory_order_relaxed) ||
        (also_stop_ != nullptr && also_stop_->load(std::memory_order_relaxed))) {
      step_ends_.flag_break();
    }
  }

  std::string base_name_;
  std::int16_t item_count_;
  const std::atomic<bool>& stop_;
  const std::atomic<bool>* also_stop_;
  core::StepEnds step_ends_;
};

}  // namespace zubrik::command_line
