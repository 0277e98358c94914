// Step ends: a message check at the first and then at every 11th, a break acted on at the
// next step end; and step ends passed at once (a record formed in one go), counted as if
// passed one by one, with one check for all those among them.
#include "core/step_ends.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/run_error.h"

namespace zubrik::core {
namespace {

class CountedChecks final : public StepEnds::MessageCheck {
 public:
  void check_messages() override { ++checks; }
  int checks = 0;
};

// The step ends (counted from 1) at which the message checks come over `count` of them.
std::vector<int> checked_step_ends(int count) {
  CountedChecks check;
  StepEnds ends(check, StepEnds::Checks::stay_within_the_program);
  std::vector<int> checked;
  for (int end = 1; end <= count; ++end) {
    const int before = check.checks;
    ends.pass();
    if (check.checks != before) checked.push_back(end);
  }
  return checked;
}

TEST(StepEnds, CheckAtTheFirstAndThenEvery11th) {
  EXPECT_EQ(checked_step_ends(40), (std::vector<int>{1, 12, 23, 34}));
}

// For every number of step ends before, at once, and after: the checks after them come at
// the same step ends as when every step end is passed alone, and the step ends at once make
// one check where one or more of theirs would.
TEST(StepEnds, PassedAtOnceCountAsPassedOneByOne) {
  const std::vector<int> alone = checked_step_ends(200);
  for (int before = 0; before <= 24; ++before) {
    for (std::uint32_t at_once = 0; at_once <= 40; ++at_once) {
      CountedChecks check;
      StepEnds ends(check, StepEnds::Checks::call_outside);
      for (int i = 0; i < before; ++i) ends.pass();
      const int checks_before = check.checks;
      ends.pass_at_once(at_once);
      const int first = before + 1;
      const int last = before + static_cast<int>(at_once);
      int among_them = 0;
      for (const int end : alone) among_them += end >= first && end <= last;
      EXPECT_EQ(check.checks - checks_before, among_them > 0 ? 1 : 0) << before << " " << at_once;
      EXPECT_EQ(ends.calls_outside(), static_cast<std::uint64_t>(
                                          std::count_if(alone.begin(), alone.end(),
                                                        [&](int end) { return end <= last; })))
          << before << " " << at_once;
      for (int end = last + 1; end <= last + 30; ++end) {
        const int checks = check.checks;
        ends.pass();
        const bool expected = std::find(alone.begin(), alone.end(), end) != alone.end();
        EXPECT_EQ(check.checks != checks, expected)
            << "step end " << end << " after " << before << " and " << at_once << " at once";
      }
    }
  }
}

// A break flagged before (or by the check among them) is acted on at the last of them.
TEST(StepEnds, ActOnABreakAtTheLastOfThoseAtOnce) {
  CountedChecks check;
  StepEnds ends(check, StepEnds::Checks::stay_within_the_program);
  ends.pass();
  ends.flag_break();
  EXPECT_THROW(ends.pass_at_once(5), BreakRequested);
  EXPECT_NO_THROW(ends.pass_at_once(5));  // the flag is cleared
  EXPECT_NO_THROW(ends.pass_at_once(0));
  ends.flag_break();
  EXPECT_NO_THROW(ends.pass_at_once(0));  // no step end: nothing acted on
  EXPECT_THROW(ends.pass(), BreakRequested);
}

class BreakingCheck final : public StepEnds::MessageCheck {
 public:
  void check_messages() override {
    ++checks;
    if (ends != nullptr) ends->flag_break();
  }
  StepEnds* ends = nullptr;
  int checks = 0;
};

TEST(StepEnds, ActOnABreakTheirCheckFlagsAtTheLastOfThem) {
  BreakingCheck check;
  StepEnds ends(check, StepEnds::Checks::stay_within_the_program);
  check.ends = &ends;
  EXPECT_THROW(ends.pass_at_once(30), BreakRequested);
  EXPECT_EQ(check.checks, 1);
  check.ends = nullptr;
  EXPECT_NO_THROW(ends.pass_at_once(3));  // the check comes at the 12th: 3 more, none
  EXPECT_EQ(check.checks, 1);
}

TEST(StepEnds, TellWhetherTheirChecksCallOutside) {
  CountedChecks check;
  EXPECT_EQ(StepEnds(check, StepEnds::Checks::call_outside).checks(), StepEnds::Checks::call_outside);
  EXPECT_EQ(StepEnds(check, StepEnds::Checks::stay_within_the_program).checks(),
            StepEnds::Checks::stay_within_the_program);
}

}  // namespace
}  // namespace zubrik::core
