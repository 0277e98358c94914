// The program stopped as a job of a shell with job control, and brought back with fg:
// stopped, it gives the terminal back (the shell's own mode and file flags, the normal
// screen, the cursor shown), so that the shell's prompt works; continued, it takes the
// terminal again, draws its whole screen and goes on where it was, Enter ending answers
// again. SIGSTOP cannot be caught: the program sees only the continue and takes the
// terminal back then. Continued in the background instead, it waits for the terminal,
// stopped again as it tries to take it; killed there, it waits no longer and ends
// through its run end.
#include <csignal>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "terminal/terminal_session.h"

namespace zubrik::terminal {
namespace {

struct StopCase {
  std::string name;
  int number;
  bool terminal_given_back;  // a stop the program sees first
};

std::ostream& operator<<(std::ostream& out, const StopCase& test) { return out << test.name; }

class StoppedJob : public TerminalTestWithCases<StopCase> {};

TEST_P(StoppedJob, gives_the_terminal_to_the_shell_and_takes_it_again_on_fg) {
  const StopCase& test = GetParam();
  TerminalSession session;
  session.put_sample();
  session.start_shell();
  ASSERT_TRUE(wait_for_shell_prompt(session));
  ASSERT_TRUE(shell_answers(
      session, TerminalSession::note_terminal_command("mode_before") + "; echo noted $((6*7))",
      "noted 42"));
  session.start_program_in_shell();
  ASSERT_TRUE(session.wait_for_cursor(kBaseNameAnswerColumn, 0));
  session.type("L03");
  const std::string answer_row = std::string(kBaseNamePrompt) + " L03";
  ASSERT_TRUE(session.wait_for_row(0, answer_row));

  session.signal_program(test.number);
  ASSERT_TRUE(session.wait_for_text("Stopped"));
  ASSERT_TRUE(wait_for_shell_prompt(session));
  if (test.terminal_given_back) {
    EXPECT_EQ(session.pane_value("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_TRUE(session.cursor().shown) << "the cursor is left hidden";
    ASSERT_TRUE(shell_answers(
        session, TerminalSession::note_terminal_command("mode_stopped") + "; echo ok $((6*7))",
        "ok 42"));
    EXPECT_EQ(session.terminal_mode("mode_stopped"), session.terminal_mode("mode_before"));
  } else {
    ASSERT_TRUE(shell_answers(session, "echo ok $((6*7))", "ok 42"));
  }

  session.type("fg");
  session.send_keys({"Enter"});
  // The whole screen again, on the alternate screen, the cursor where the answer goes on.
  ASSERT_TRUE(session.wait_until(
      [&] {
        const std::vector<std::string> rows = session.screen();
        for (std::size_t row = 1; row < rows.size(); ++row) {
          if (!rows[row].empty()) return false;
        }
        return !rows.empty() && rows[0] == answer_row;
      },
      "the console's screen drawn again"));
  EXPECT_EQ(session.pane_value("#{alternate_on}"), "1");
  ASSERT_TRUE(session.wait_for_cursor(kBaseNameAnswerColumn + 3, 0));

  // Enter ends answers again: the conversion runs to its end.
  session.type("_62M_47");
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for_row(1, kItemCountPrompt));
  session.type(kItemCount);
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for_row(5, kClosingPrompt));
  ASSERT_TRUE(session.wait_for_cursor(kClosingAnswerColumn, 5));
  session.send_keys({"Enter"});

  ASSERT_TRUE(wait_for_shell_prompt(session));
  EXPECT_EQ(session.pane_value("#{alternate_on}"), "0");
  EXPECT_TRUE(shell_answers(session, "echo exit $?", "exit 0"));
  expect_layer_files_closed(session, kBaseName);
  EXPECT_TRUE(shell_answers(
      session, TerminalSession::note_terminal_command("mode_after") + "; echo noted again $((6*7))",
      "noted again 42"));
  EXPECT_EQ(session.terminal_mode("mode_after"), session.terminal_mode("mode_before"));
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StoppedJob,
    ::testing::Values(StopCase{"sigtstp", SIGTSTP, true},
                      // Cannot be caught: the terminal stays as it was until the continue.
                      StopCase{"sigstop", SIGSTOP, false}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// The system call a process is in, as /proc shows it ("16 ..." for ioctl(2)); empty once
// it has ended.
std::string system_call_of(int process) {
  std::ifstream in("/proc/" + std::to_string(process) + "/syscall");
  std::string call;
  in >> call;
  return call;
}

class BackgroundJob : public TerminalTest {};

// A shell's kill sends SIGCONT after SIGTERM to a stopped job: continued, the program
// leaves its wait for the terminal (tcsetattr(3), which SIGTTOU stops in the background)
// instead of trying again and being stopped again.
TEST_F(BackgroundJob, killed_while_it_waits_for_the_terminal_it_ends_through_its_run_end) {
  TerminalSession session;
  session.put_sample();
  session.start_shell();
  ASSERT_TRUE(wait_for_shell_prompt(session));
  ASSERT_TRUE(shell_answers(
      session, TerminalSession::note_terminal_command("mode_before") + "; echo noted $((6*7))",
      "noted 42"));
  session.start_program_in_shell();
  ASSERT_TRUE(session.wait_for_cursor(kBaseNameAnswerColumn, 0));
  const int program = session.program_pid();
  ASSERT_GT(program, 0);

  session.signal_program(SIGTSTP);
  ASSERT_TRUE(session.wait_for_text("Stopped"));
  ASSERT_TRUE(wait_for_shell_prompt(session));
  session.type("bg");
  session.send_keys({"Enter"});
  constexpr const char* kIoctl = "16";  // x86-64: tcsetattr(3) is an ioctl(2)
  ASSERT_TRUE(session.wait_until([&] { return system_call_of(program) == kIoctl; },
                                 "the program waiting for the terminal"));

  session.type("kill %1");
  session.send_keys({"Enter"});
  ASSERT_TRUE(
      session.wait_until([&] { return system_call_of(program).empty(); }, "the program to end"));
  // Ended by itself, with status 0 ("Done"), not by the signal's default action.
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for_text("Done"));
  ASSERT_TRUE(shell_answers(
      session, TerminalSession::note_terminal_command("mode_after") + "; echo ok $((6*7))",
      "ok 42"));
  EXPECT_EQ(session.terminal_mode("mode_after"), session.terminal_mode("mode_before"));
}

}  // namespace
}  // namespace zubrik::terminal
