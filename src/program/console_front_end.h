// The console program's front end of the conversion run: the operator answers on the
// console, asked again after "もう一度入力してください" until an answer can be read, and
// the progress lines and step ends are the console's.
#pragma once

#include "console/text_console.h"
#include "conversion/run_front_end.h"

namespace zubrik::program {

class ConsoleFrontEnd final : public conversion::RunFrontEnd {
 public:
  explicit ConsoleFrontEnd(console::TextConsole& console) : console_(console) {}

  std::string base_name() override;
  std::int16_t item_count() override;
  void show_progress_line(std::string_view line) override { console_.show_line(line); }
  std::string closing_answer() override;
  core::StepEnds& step_ends() override { return console_.step_ends(); }

 private:
  console::TextConsole& console_;
};

}  // namespace zubrik::program
