// Reports on the text console: the run-time error report (one empty row, the report
// line "Zubrik01 [15行]:エラー[63]", the message library's text when it has one, the
// wait line) and the break report ("中断しました Zubrik01[76行] " and the wait line), each
// ended by a key. An error report first writes the error record; a break writes none.
#pragma once

#include <string>

#include "console/text_console.h"
#include "core/run_error.h"
#include "core/run_position.h"
#include "host/host.h"

namespace zubrik::program {

// What a report needs besides the console.
struct ReportContext {
  console::TextConsole& console;
  const core::RunPosition& position;
  host::Host& host;
  std::string caption;  // of a message box: the program file name and ".EXE"
};

// "\r\n%s [%u行]:エラー[%d]"
std::string report_line(const core::RunPosition& position, std::uint16_t error_number);

// "%s %s[%u行] %s": the break mark, module name, step number and the wait line.
std::string break_text(const core::RunPosition& position);

// Writes the report and waits for a key; when the window no longer exists, a message
// box instead. Throws WindowClosed when the window goes during the wait.
void report_run_error(ReportContext& report, const core::RunError& error);
void report_break(ReportContext& report);

// Writes the text, empties the key queue (keys typed before do not end the wait), shows
// the caret and waits for any key code or a double-click; then hides the caret, empties
// the queue again and writes CR LF.
void key_wait(console::TextConsole& console, std::string_view text);

}  // namespace zubrik::program
