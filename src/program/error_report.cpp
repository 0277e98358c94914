/*
 * Tells the user about a run-time error or a break and waits for an answer. An error is first
 * stored as a record and then shown with its message text, if there is one; a break is only shown.
 * Both go to the console and end in a key wait when its window exists, and to a message box
 * otherwise.
 */
#include "program/error_report.h"

#include "core/program_texts.h"
#include "core/record_names.h"
#include "program/error_record.h"
#include "program/message_text.h"

namespace zubrik::program {

namespace texts = core::texts;

// The line end comes first so that the report starts on a new console row; report_run_error cuts
// exactly these two bytes off for the message box, so the two must change together.
std::string report_line(const core::RunPosition& position, std::uint16_t error_number) {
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

// Here too the message box leaves out the first two bytes, so a change to how this text begins
// must be matched in report_break.
std::string break_text(const core::RunPosition& position) {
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

void report_run_error(ReportContext& report, const core::RunError& error) {
  // Works on a copy, so the record and the shown line agree on the reported step while the context
  // keeps its own.
  core::RunPosition at = report.position;
  at.step = core::reported_step(error, report.position);
  const std::string line = report_line(at, error.number);
  // The record comes first; a store that cannot be written is passed over.
  report.host.settings.write_user_values(core::record_names::kRunTimeErrorKey,
                                         error_record(at, error, report.host.process.local_time()));

  const std::optional<std::string> text =
      message_text(report.host.settings, report.host.message_library, error.number);
  if (!report.console.window_exists()) {
    std::string box = line.substr(2);  // without the line end that leaves the empty row
    if (text) box += "\r\n" + *text;
    report.host.process.message_box(report.caption, box, host::MessageIcon::exclamation);
    return;
  }
  report.console.write(line);
  if (text) {
    report.console.write("\r\n");
    report.console.write(*text);
  }
  key_wait(report.console, texts::kWaitLine);
}

void report_break(ReportContext& report) {
  if (!report.console.window_exists()) {
    report.host.process.message_box(report.caption, break_text(report.position).substr(2),
                                    host::MessageIcon::exclamation);
    return;
  }
  key_wait(report.console, break_text(report.position));
}

void key_wait(console::TextConsole& console, std::string_view text) {
  console.write(text);
  // Keys typed before the text appeared must not answer the wait.
  console.flush_keys();
  // The caret goes where the cursor stands after the text, so the write has to come first.
  console.screen().show_caret(console.screen().cursor());
  console.wait_for_key();
  console.screen().hide_caret();
  // Drops keys still queued after the wait, so they do not reach whatever reads next.
  console.flush_keys();
  console.write("\r\n");
}

}  // namespace zubrik::program
