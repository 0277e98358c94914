// Questions with the retry message, reports with their key wait, and step ends, on a
// scripted window.
#include "console/question.h"

#include <gtest/gtest.h>

#include "console/console_texts.h"
#include "console/error_report.h"
#include "console/run_error.h"
#include "support/script_window.h"

namespace zubrik::console {
namespace {

using testing::ScriptWindow;

const std::string kPrompt = std::string(texts::kItemCountPrompt) + "? ";
const std::string kRetry = std::string(texts::kRetryMessage);

TEST(Question, ShowsPromptAndAnswerOnOneRow) {
  ScriptWindow window("15\r");
  TextConsole console(window);
  EXPECT_EQ(ask_integer(console, texts::kItemCountPrompt), 15);
  EXPECT_EQ(window.rows, std::vector<std::string>{kPrompt + "15"});
}

TEST(Question, ARejectedAnswerIsAskedAgain) {
  ScriptWindow window("abc\r12,3\r-5\r");
  TextConsole console(window);
  EXPECT_EQ(ask_integer(console, texts::kItemCountPrompt), -5);
  EXPECT_EQ(window.rows, (std::vector<std::string>{kPrompt + "abc", kRetry, kPrompt + "12,3",
                                                   kRetry, kPrompt + "-5"}));
}

TEST(Question, AnEmptyAnswerIsAnEmptyBaseName) {
  ScriptWindow window("\r");
  TextConsole console(window);
  EXPECT_EQ(ask_text(console, texts::kBaseNamePrompt), "");
}

TEST(Question, TheWindowClosingEndsTheQuestion) {
  ScriptWindow window("L03");  // no Enter: the script ends, the window is gone
  TextConsole console(window);
  EXPECT_THROW(ask_text(console, texts::kBaseNamePrompt), WindowClosed);
}

const std::string kWaitRow = std::string(texts::kWaitLine).substr(2);

TEST(Report, ErrorReportLineThenWaitLineThenAKey) {
  ScriptWindow window("x");
  TextConsole console(window);
  console.write("L03_62M_47.txt\r\n");
  report_run_error(console, RunPosition{texts::kModuleName, 15},
                   RunError{63, Detail::open_refused, 2});
  // "Zubrik01 [15行]:エラー[63]" after an empty row
  EXPECT_EQ(window.rows,
            (std::vector<std::string>{"L03_62M_47.txt", "",
                                      "Zubrik01 [15\x8Ds]:\x83G\x83\x89\x81[[63]", kWaitRow}));
  EXPECT_EQ(console.screen().cursor(), (CellPosition{4, 0}));
}

TEST(Report, BreakTextHasNoBlankBeforeTheStepAndOneAfterIt) {
  EXPECT_EQ(break_text(RunPosition{texts::kModuleName, 76}),
            "\r\n\x92\x86\x92"
            "f\x82\xB5\x82\xDC\x82\xB5\x82\xBD Zubrik01[76\x8Ds] " +
                std::string(texts::kWaitLine));
}

TEST(Report, KeysTypedBeforeTheReportDoNotEndTheKeyWait) {
  ScriptWindow window("y");
  window.type_ahead("abc");
  TextConsole console(window);
  console.step_end();
  key_wait(console, texts::kWaitLine);
  EXPECT_EQ(window.waits, 1);
  EXPECT_FALSE(window.screen->caret_shown);
}

TEST(Report, ADoubleClickEndsTheKeyWait) {
  ScriptWindow window;
  window.double_click();
  TextConsole console(window);
  EXPECT_NO_THROW(key_wait(console, texts::kWaitLine));
  ScriptWindow closing;  // nothing comes: the window is closed during the wait
  TextConsole closing_console(closing);
  EXPECT_THROW(key_wait(closing_console, texts::kWaitLine), WindowClosed);
}

TEST(StepEnd, AMessageCheckAtTheFirstStepEndAndThenAtEvery11th) {
  ScriptWindow window;
  TextConsole console(window);
  console.step_end();
  EXPECT_EQ(window.message_checks, 1);
  for (int i = 0; i < 10; ++i) console.step_end();
  EXPECT_EQ(window.message_checks, 1);
  console.step_end();
  EXPECT_EQ(window.message_checks, 2);
  window.closed_at_check = true;
  for (int i = 0; i < 10; ++i) console.step_end();
  EXPECT_THROW(console.step_end(), WindowClosed);
}

TEST(StepEnd, CtrlCTypedDuringTheRunBreaksAtTheStepEndOfTheNextCheck) {
  ScriptWindow window;
  TextConsole console(window);
  console.step_end();
  window.type_ahead("\x03");
  for (int i = 0; i < 10; ++i) console.step_end();  // not seen until the next check
  EXPECT_THROW(console.step_end(), BreakRequested);
  EXPECT_NO_THROW(console.step_end());  // the flag was cleared
}

}  // namespace
}  // namespace zubrik::console
