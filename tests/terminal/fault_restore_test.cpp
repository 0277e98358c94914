// A fault signal while the console holds the terminal: the last-resort handler must
// give the terminal back (mode, normal screen, cursor) before the signal ends the
// program, so that its fault text lands on the operator's own screen. The program ends
// by the signal itself, with no run end: the files keep what was written and get no
// 0x1A.
#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/terminal_session.h"

namespace zubrik::terminal {
namespace {

namespace fs = std::filesystem;

struct FaultCase {
  std::string name;
  int number;
  Question question;
  int step;  // the current step, named in the fault text
};

std::ostream& operator<<(std::ostream& out, const FaultCase& test) { return out << test.name; }

class FaultSignal : public TerminalTestWithCases<FaultCase> {};

TEST_P(FaultSignal, gives_the_terminal_back_before_the_program_dies) {
  const FaultCase& test = GetParam();
  TerminalSession session;
  session.put_sample();
  const std::optional<fs::path> complete =
      test.question == Question::closing
          ? std::optional(session.run_scripted_conversion(std::string(kBaseName) + "\n" +
                                                          std::string(kItemCount) + "\n\n"))
          : std::nullopt;
  session.start();
  go_to(session, test.question);
  session.signal_program(test.number);

  // The shell gives 128 + the signal's number for a program its signal ended.
  EXPECT_EQ(session.wait_for_exit(), 128 + test.number);
  expect_terminal_restored(session);
  EXPECT_TRUE(session.wait_for_text("続行不可能なエラーが発生しました Zubrik01 [" +
                                    std::to_string(test.step) + "行]"))
      << "the fault text is not on the normal screen";

  for (const std::string& suffix : layer_file_suffixes()) {
    const std::string name = std::string(kBaseName) + suffix;
    if (!complete) {
      EXPECT_FALSE(fs::exists(session / name)) << name << " made before the conversion";
      continue;
    }
    std::string expected = file_bytes(*complete / name);
    ASSERT_FALSE(expected.empty()) << name;
    expected.pop_back();  // the 0x1A only a run end writes
    EXPECT_EQ(file_bytes(session / name), expected) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, FaultSignal,
    ::testing::Values(FaultCase{"sigsegv_at_the_base_name", SIGSEGV, Question::base_name, 4},
                      // What an uncaught exception or a failed check would raise.
                      FaultCase{"sigabrt_at_the_item_count", SIGABRT, Question::item_count, 5},
                      FaultCase{"sigsegv_at_the_closing_prompt", SIGSEGV, Question::closing, 106}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zubrik::terminal
