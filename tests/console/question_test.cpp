// Questions, the line entry and the retry message, on a scripted window.
#include "console/question.h"

#include <gtest/gtest.h>

#include "console/console_texts.h"
#include "console/error_report.h"
#include "console/line_entry.h"
#include "console/run_error.h"
#include "support/script_window.h"

namespace zubrik::console {
namespace {

using testing::ScriptWindow;

const std::string kPrompt = std::string(texts::kItemCountPrompt) + "? ";
const std::string kRetry = std::string(texts::kRetryMessage) + "\r\n";

TEST(Question, ShowsPromptAnswerAndLineEnd) {
  ScriptWindow window("15\r");
  TextConsole console(window);
  EXPECT_EQ(ask_integer(console, texts::kItemCountPrompt), 15);
  EXPECT_EQ(window.written, kPrompt + "15\r\n");
}

TEST(Question, ARejectedAnswerIsAskedAgain) {
  ScriptWindow window("abc\r12,3\r-5\r");
  TextConsole console(window);
  EXPECT_EQ(ask_integer(console, texts::kItemCountPrompt), -5);
  EXPECT_EQ(window.written,
            kPrompt + "abc\r\n" + kRetry + kPrompt + "12,3\r\n" + kRetry + kPrompt + "-5\r\n");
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

TEST(LineEntry, HoldsAtMost255BytesAndRefusesADoubleByteCharacterWhole) {
  ScriptWindow window(std::string(254, 'a') + "\x83t" + "b" + "\r");
  TextConsole console(window);
  EXPECT_EQ(take_line_entry(console), std::string(254, 'a') + "b");
  EXPECT_EQ(window.beeps, 1);

  ScriptWindow full(std::string(256, 'a') + "\r");
  TextConsole full_console(full);
  EXPECT_EQ(take_line_entry(full_console), std::string(255, 'a'));
  EXPECT_EQ(full.beeps, 1);
}

TEST(LineEntry, ADoubleByteCharacterIsTypedWhole) {
  // The trail byte 0x5C would be a backslash on its own.
  ScriptWindow window("\x83\x5C\r");
  TextConsole console(window);
  EXPECT_EQ(take_line_entry(console), "\x83\x5C");
  EXPECT_EQ(window.written, "\x83\x5C\r\n");
}

TEST(ErrorReport, ReportLineThenWaitLineThenAKey) {
  ScriptWindow window("x");
  TextConsole console(window);
  const RunPosition position{texts::kModuleName, 15};
  report_run_error(console, position, RunError{63, Detail::open_refused, 2});
  // "\r\nZubrik01 [15行]:エラー[63]" then "\r\n任意のキーを押してください" and CR LF after the key
  EXPECT_EQ(window.written, "\r\nZubrik01 [15\x8Ds]:\x83G\x83\x89\x81[[63]" +
                                std::string(texts::kWaitLine) + "\r\n");
  EXPECT_TRUE(window.events.empty());
}

TEST(ErrorReport, ADoubleClickEndsTheKeyWait) {
  ScriptWindow window;
  window.double_click();
  TextConsole console(window);
  EXPECT_NO_THROW(key_wait(console, texts::kWaitLine));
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

}  // namespace
}  // namespace zubrik::console
