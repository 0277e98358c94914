/*
 * Builds the texts for a run-time error and for a break from the module name and step, and holds
 * the console until a key comes. An error's report line is written first and the wait line follows
 * through the key wait; a break passes its whole text to the key wait.
 */
#include "console/error_report.h"

#include "console/console_texts.h"

namespace zubrik::console {

std::string report_line(const RunPosition& position, std::uint16_t error_number) {
  std::string line = "\r\n";
  line += position.module_name;
  line += " [";
  line += std::to_string(position.step);
  line += texts::kLineMark;
  line += "]:";
  line += texts::kErrorMark;
  line += "[";
  line += std::to_string(error_number);
  line += "]";
  return line;
}

std::string break_text(const RunPosition& position) {
  std::string text(texts::kBreakMark);
  text += " ";
  text += position.module_name;
  text += "[";
  text += std::to_string(position.step);
  text += texts::kLineMark;
  text += "] ";
  text += texts::kWaitLine;
  return text;
}

void report_run_error(TextConsole& console, const RunPosition& position, const RunError& error) {
  console.write(report_line(position, error.number));
  key_wait(console, texts::kWaitLine);
}

void report_break(TextConsole& console, const RunPosition& position) {
  key_wait(console, break_text(position));
}

void key_wait(TextConsole& console, std::string_view text) {
  console.write(text);
  // Keys typed before the text appeared must not end the wait; the second flush keeps leftover
  // codes from reaching the next question.
  console.flush_keys();
  console.screen().show_caret(console.screen().cursor());
  console.wait_for_key();
  console.screen().hide_caret();
  console.flush_keys();
  console.write("\r\n");
}

}  // namespace zubrik::console
