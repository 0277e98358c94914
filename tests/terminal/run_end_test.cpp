// The ways a run in a terminal ends: the closing prompt answered, an error report or a
// break report acknowledged with a key, the terminal going away (SIGHUP) or the program
// told to stop (SIGTERM). Each must exit with 0, close the files it opened and give the
// terminal back as it found it.
#include <algorithm>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/terminal_session.h"

namespace zubrik::terminal {
namespace {

namespace fs = std::filesystem;

// The question the run stands at, and the row its prompt is on.
int prompt_row(Question question) {
  switch (question) {
    case Question::base_name: return 0;
    case Question::item_count: return 1;
    case Question::closing: return 5;
  }
  return -1;
}

std::string_view prompt(Question question) {
  switch (question) {
    case Question::base_name: return kBaseNamePrompt;
    case Question::item_count: return kItemCountPrompt;
    case Question::closing: return kClosingPrompt;
  }
  return "";
}

std::vector<std::string> output_files(const TerminalSession& session) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(session.work())) {
    if (entry.path().extension() != ".txt") names.push_back(entry.path().filename().string());
  }
  return names;
}

void expect_files_of(const TerminalSession& session, Question reached) {
  if (reached == Question::closing) {
    expect_layer_files_closed(session, kBaseName);
  } else {
    EXPECT_EQ(output_files(session), std::vector<std::string>{}) << "made before the conversion";
  }
}

/* ==== break reports ==== */

struct BreakCase {
  std::string name;
  Question question;
  std::string typed;      // part of an answer, typed before the break
  std::string interrupt;  // a tmux key name, or "SIGINT" for the signal from outside
  int step;               // the step the report names
  int report_row;
  std::string ending_key;  // any key ends the wait
};

std::ostream& operator<<(std::ostream& out, const BreakCase& test) { return out << test.name; }

class BreakReport : public TerminalTestWithCases<BreakCase> {};

TEST_P(BreakReport, shows_the_step_waits_for_a_key_and_ends_the_run) {
  const BreakCase& test = GetParam();
  TerminalSession session;
  session.put_sample();
  session.start();
  go_to(session, test.question);
  const int row = prompt_row(test.question);
  const std::string answer_row =
      std::string(prompt(test.question)) + (test.typed.empty() ? "" : " " + test.typed);
  if (!test.typed.empty()) {
    session.type(test.typed);
    ASSERT_TRUE(session.wait_for_row(row, answer_row));
  }
  if (test.interrupt == "SIGINT") {
    session.signal_program(SIGINT);
  } else {
    session.send_keys({test.interrupt});
  }

  ASSERT_TRUE(session.wait_for_row(test.report_row + 1, kWaitLine));
  // The cursor waits after the wait line: double-width characters, two columns each.
  ASSERT_TRUE(
      session.wait_for_cursor(static_cast<int>(row_cells(kWaitLine).size()), test.report_row + 1));
  EXPECT_TRUE(session.cursor().shown);
  const std::vector<std::string> rows = session.screen();
  EXPECT_EQ(rows[static_cast<std::size_t>(row)], answer_row);
  for (int between = row + 1; between < test.report_row; ++between) {
    EXPECT_EQ(rows[static_cast<std::size_t>(between)], "") << "row " << between;
  }
  EXPECT_EQ(rows[static_cast<std::size_t>(test.report_row)],
            "中断しました Zubrik01[" + std::to_string(test.step) + "行]");

  session.send_keys({test.ending_key});
  EXPECT_EQ(session.wait_for_exit(), 0);
  expect_terminal_restored(session);
  expect_files_of(session, test.question);
}

INSTANTIATE_TEST_SUITE_P(
    Interrupts, BreakReport,
    ::testing::Values(
        // Ctrl+C breaks at once, on the row after the entry.
        BreakCase{"ctrl_c_at_the_item_count", Question::item_count, "12", "C-c", 5, 2, "q"},
        // Ctrl+X ends the entry with CR LF first: one empty row more.
        BreakCase{"ctrl_x_at_the_item_count", Question::item_count, "12", "C-x", 5, 3, "Enter"},
        BreakCase{"sigint_at_the_base_name", Question::base_name, "L03", "SIGINT", 4, 1, "Left"},
        BreakCase{"ctrl_c_at_the_closing_prompt", Question::closing, "", "C-c", 106, 6, "Escape"}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return info.param.name; });

/* ==== the window closed by a signal ==== */

struct SignalCase {
  std::string name;
  int number;
  Question question;
};

std::ostream& operator<<(std::ostream& out, const SignalCase& test) { return out << test.name; }

class ClosingSignal : public TerminalTestWithCases<SignalCase> {};

TEST_P(ClosingSignal, ends_the_run_quietly_with_the_open_files_closed) {
  const SignalCase& test = GetParam();
  TerminalSession session;
  session.put_sample();
  session.start();
  go_to(session, test.question);
  session.signal_program(test.number);
  EXPECT_EQ(session.wait_for_exit(), 0);
  expect_terminal_restored(session);
  expect_files_of(session, test.question);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ClosingSignal,
    ::testing::Values(SignalCase{"sighup_at_the_base_name", SIGHUP, Question::base_name},
                      SignalCase{"sigterm_at_the_item_count", SIGTERM, Question::item_count},
                      SignalCase{"sighup_at_the_closing_prompt", SIGHUP, Question::closing},
                      SignalCase{"sigterm_at_the_closing_prompt", SIGTERM, Question::closing}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

/* ==== ordinary ends ==== */

using RunEnd = TerminalTest;

TEST_F(RunEnd, after_the_closing_prompt_gives_the_terminal_back_as_it_was) {
  TerminalSession session;
  session.put_sample();
  session.start();
  go_to(session, Question::closing);
  session.send_keys({"Enter"});
  EXPECT_EQ(session.wait_for_exit(), 0);
  expect_terminal_restored(session);
}

TEST_F(RunEnd, after_an_error_report_gives_the_terminal_back_as_it_was) {
  TerminalSession session;  // no input file: opening it fails at step 15
  session.start();
  go_to(session, Question::item_count);
  session.type(kItemCount);
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for_text(kWaitLine));
  const std::vector<std::string> rows = session.screen();
  EXPECT_EQ(rows[2], opening_line(kBaseName));
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[4], "Zubrik01 [15行]:エラー[63]");
  EXPECT_TRUE(session.cursor().shown);

  session.send_keys({"x"});
  EXPECT_EQ(session.wait_for_exit(), 0);
  expect_terminal_restored(session);
  EXPECT_EQ(output_files(session), std::vector<std::string>{});
}

/* ==== the last screen, left on the normal screen ==== */

struct LastScreenCase {
  std::string name;
  bool input_file;      // without it the run ends with an error report
  std::string waiting;  // the text of the last row while the run waits
  std::string key;      // the key that ends the run
};

std::ostream& operator<<(std::ostream& out, const LastScreenCase& test) { return out << test.name; }

class LastScreen : public TerminalTestWithCases<LastScreenCase> {};

// The console's rows as they were at the end, trailing blanks and the blank rows after
// them gone, stay readable where the program was started, before what comes after it.
TEST_P(LastScreen, stays_on_the_normal_screen_after_the_program) {
  const LastScreenCase& test = GetParam();
  TerminalSession session;
  if (test.input_file) session.put_sample();
  session.start();
  go_to(session, Question::item_count);
  session.type(kItemCount);
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for_text(test.waiting));
  std::vector<std::string> last_rows = session.screen();
  while (!last_rows.empty() && last_rows.back().empty()) last_rows.pop_back();
  ASSERT_GE(last_rows.size(), 5u);

  session.send_keys({test.key});
  EXPECT_EQ(session.wait_for_exit(), 0);
  expect_terminal_restored(session);
  ASSERT_TRUE(session.wait_for_text("exit code 0"));
  std::vector<std::string> expected = last_rows;
  expected.push_back("exit code 0");
  std::vector<std::string> shown = session.screen();
  shown.resize(expected.size());
  EXPECT_EQ(shown, expected) << session.screen_dump();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LastScreen,
    ::testing::Values(LastScreenCase{"after_the_closing_prompt", true, std::string(kClosingPrompt),
                                     "Enter"},
                      LastScreenCase{"after_an_error_report", false, std::string(kWaitLine), "x"}),
    [](const ::testing::TestParamInfo<LastScreenCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zubrik::terminal
