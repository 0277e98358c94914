// Questions with the retry message, and step ends, on a scripted window.
#include "console/question.h"

#include <gtest/gtest.h>

#include "core/program_texts.h"
#include "core/run_error.h"
#include "support/script_window.h"

namespace zubrik::console {
namespace {

using core::BreakRequested;
using core::RunError;
using core::WindowClosed;
namespace texts = core::texts;
using testing::ScriptWindow;

// The rows compared below hold prompt and answer together, so the "? " that follows the prompt
// text on screen has to be part of the constant.
const std::string kPrompt = std::string(texts::kItemCountPrompt) + "? ";
const std::string kRetry = std::string(texts::kRetryMessage);

TEST(Question, ShowsPromptAndAnswerOnOneRow) {
  ScriptWindow window("15\r");
  TextConsole console(window);
  EXPECT_EQ(ask_integer(console, texts::kItemCountPrompt), 15);
  EXPECT_EQ(window.rows, std::vector<std::string>{kPrompt + "15"});
}

TEST(Question, ARejectedAnswerIsAskedAgain) {
  // Each \r ends one answer. "12,3" must be refused whole, not read as 12, while the minus sign of
  // -5 is accepted.
  ScriptWindow window("abc\r12,3\r-5\r");
  TextConsole console(window);
  EXPECT_EQ(ask_integer(console, texts::kItemCountPrompt), -5);
  EXPECT_EQ(window.rows, (std::vector<std::string>{kPrompt + "abc", kRetry, kPrompt + "12,3",
                                                   kRetry, kPrompt + "-5"}));
}

TEST(Question, AnEmptyAnswerIsAnEmptyBaseName) {
  ScriptWindow window("\r");
  TextConsole console(window);
  // The script holds a single Enter, so asking again would run out of input and throw WindowClosed
  // instead of returning "".
  EXPECT_EQ(ask_text(console, texts::kBaseNamePrompt), "");
}

TEST(Question, TheWindowClosingEndsTheQuestion) {
  ScriptWindow window("L03");  // no Enter: the script ends, the window is gone
  TextConsole console(window);
  // The characters typed before the close are dropped: the call throws and does not return "L03"
  // as an answer.
  EXPECT_THROW(ask_text(console, texts::kBaseNamePrompt), WindowClosed);
}

TEST(StepEnd, AMessageCheckAtTheFirstStepEndAndThenAtEvery11th) {
  ScriptWindow window;
  TextConsole console(window);
  console.step_end();
  EXPECT_EQ(window.message_checks, 1);
  // Call 1 made the first check. Calls 2 to 11 make none, and call 12 makes the second.
  for (int i = 0; i < 10; ++i) console.step_end();
  EXPECT_EQ(window.message_checks, 1);
  console.step_end();
  EXPECT_EQ(window.message_checks, 2);
  // The closing is noticed only at a check, so calls 13 to 22 still pass and call 23 throws.
  window.closed_at_check = true;
  for (int i = 0; i < 10; ++i) console.step_end();
  EXPECT_THROW(console.step_end(), WindowClosed);
}

TEST(StepEnd, CtrlCTypedDuringTheRunBreaksAtTheStepEndOfTheNextCheck) {
  ScriptWindow window;
  TextConsole console(window);
  console.step_end();
  // The key arrives after the check of call 1, so it waits through calls 2 to 11 and takes effect
  // at call 12.
  window.type_ahead("\x03");
  for (int i = 0; i < 10; ++i) console.step_end();  // not seen until the next check
  EXPECT_THROW(console.step_end(), BreakRequested);
  EXPECT_NO_THROW(console.step_end());  // the flag was cleared
}

}  // namespace
}  // namespace zubrik::console
