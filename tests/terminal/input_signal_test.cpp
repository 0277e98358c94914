// The console learns that keys were typed from a signal the terminal sends (O_ASYNC on
// the open terminal, which the shell shares), so that a message check reads the terminal
// only when something came. A key typed during the records must still act at the next
// check, after a stop and fg too, when the program has set the terminal signalling again.
#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "terminal/terminal_session.h"

namespace zubrik::terminal {
namespace {

// Every cell land: a conversion of many seconds, of which a test sees only the start.
constexpr int kRecords = 3000;
constexpr int kLandCells = 100;

struct StopCase {
  std::string name;
  int number;
};

std::ostream& operator<<(std::ostream& out, const StopCase& test) { return out << test.name; }

class KeyAfterStop : public TerminalTestWithCases<StopCase> {};

std::size_t line_count(const std::string& bytes) {
  std::size_t count = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
       at = bytes.find("\r\n", at + 2))
    ++count;
  return count;
}

::testing::AssertionResult signalling(TerminalSession& session) {
  const int pid = session.program_pid();
  const std::optional<int> flags = terminal_file_flags(pid);
  if (!flags) return ::testing::AssertionFailure() << "no file flags for process " << pid;
  if ((*flags & O_ASYNC) == 0)
    return ::testing::AssertionFailure() << "O_ASYNC is off: flags " << std::oct << *flags;
  return ::testing::AssertionSuccess();
}

TEST_P(KeyAfterStop, breaks_off_the_records_on_a_ctrl_c_typed_after_fg) {
  const StopCase& test = GetParam();
  TerminalSession session;
  const std::string base(kBaseName);
  write_file_bytes(session / (base + ".txt"), large_mesh_file(kRecords, kLandCells));
  session.start_shell();
  ASSERT_TRUE(wait_for_shell_prompt(session));
  session.start_program_in_shell();
  ASSERT_TRUE(session.wait_for_cursor(kBaseNameAnswerColumn, 0));
  session.type(kBaseName);
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for_row(1, kItemCountPrompt));
  session.type(kItemCount);
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for_row(4, kProcessing));
  EXPECT_TRUE(signalling(session)) << "while the records are converted";

  session.signal_program(test.number);
  ASSERT_TRUE(session.wait_for_text("Stopped"));
  ASSERT_TRUE(wait_for_shell_prompt(session));
  session.type("fg");
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_until(
      [&] {
        const std::vector<std::string> rows = session.screen();
        return rows.size() > 5 && rows[4] == kProcessing && rows[5].empty() &&
               session.pane_value("#{alternate_on}") == "1";
      },
      "the console's screen drawn again"));
  EXPECT_TRUE(signalling(session)) << "after fg";

  session.send_keys({"C-c"});
  ASSERT_TRUE(session.wait_for_row(7, kWaitLine));
  const std::string mark = "中断しました Zubrik01[";
  ASSERT_EQ(session.screen()[6].substr(0, mark.size()), mark) << session.screen_dump();
  session.send_keys({"Enter"});
  ASSERT_TRUE(wait_for_shell_prompt(session));
  EXPECT_TRUE(shell_answers(session, "echo exit $?", "exit 0"));
  EXPECT_LT(line_count(file_bytes(session / (base + ".mid"))), static_cast<std::size_t>(kRecords))
      << "the conversion went on after the break";
}

INSTANTIATE_TEST_SUITE_P(
    Stops, KeyAfterStop,
    ::testing::Values(StopCase{"sigtstp", SIGTSTP},
                      // Not caught: the terminal signalled on while the shell had it.
                      StopCase{"sigstop", SIGSTOP}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zubrik::terminal
