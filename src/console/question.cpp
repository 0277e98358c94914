/*
 * Writes the prompt and question mark, takes one line entry and passes it to the reader for the
 * wanted type, repeating until that reader yields an answer.
 */
#include "console/question.h"

#include <optional>

#include "console/answer_field.h"
#include "console/line_entry.h"
#include "core/program_texts.h"

namespace zubrik::console {
namespace {

namespace texts = core::texts;

template <typename ReadAnswer>
auto ask(TextConsole& console, std::string_view prompt, ReadAnswer read_answer) {
  for (;;) {
    console.write(prompt);
    console.write(texts::kQuestionMark);
    // Tests that an answer is present, not its value: an integer 0 also ends the loop.
    if (auto answer = read_answer(take_line_entry(console))) return *answer;
    console.show_line(texts::kRetryMessage);
  }
}

}  // namespace

std::string ask_text(TextConsole& console, std::string_view prompt) {
  return ask(console, prompt, read_text_answer);
}

std::int16_t ask_integer(TextConsole& console, std::string_view prompt) {
  return ask(console, prompt, read_integer_answer);
}

}  // namespace zubrik::console
