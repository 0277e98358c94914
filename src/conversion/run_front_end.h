// Whom a conversion run works for: the console's operator, or the command line. The run
// takes its two answers and its closing answer from the front end, shows it its three
// progress lines, and passes the end of every step to the front end's step ends.
//
// The console asks on the console (program/console_front_end.h); the command line hands
// over the name and the count it already holds (command_line/given_answers.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/step_ends.h"

namespace zubrik::conversion {

class RunFrontEnd {
 public:
  // Step 4: the base name, CP932 bytes.
  virtual std::string base_name() = 0;
  // Step 5: the number of area items per record.
  virtual std::int16_t item_count() = 0;
  // Steps 14, 18 and 49.
  virtual void show_progress_line(std::string_view line) = 0;
  // Step 106: the closing question's answer, which the run does not use.
  virtual std::string closing_answer() = 0;
  // Passed after every step; asked for once, when the run starts.
  virtual core::StepEnds& step_ends() = 0;

 protected:
  ~RunFrontEnd() = default;
};

}  // namespace zubrik::conversion
