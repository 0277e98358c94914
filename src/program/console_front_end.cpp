/*
 * Puts the run's three questions to the operator, each a fixed prompt on the borrowed console; no
 * answer is kept here.
 */
#include "program/console_front_end.h"

#include "console/question.h"
#include "core/program_texts.h"

namespace zubrik::program {

namespace texts = core::texts;

std::string ConsoleFrontEnd::base_name() {
  return console::ask_text(console_, texts::kBaseNamePrompt);
}

// The result is a signed 16-bit number, so the run never receives a count above 32767.
std::int16_t ConsoleFrontEnd::item_count() {
  return console::ask_integer(console_, texts::kItemCountPrompt);
}

std::string ConsoleFrontEnd::closing_answer() {
  return console::ask_text(console_, texts::kClosingPrompt);
}

}  // namespace zubrik::program
