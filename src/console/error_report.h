// The run-time error report: one empty row, the report line
// "Zubrik01 [15行]:エラー[63]" (module name, step number, error number), the wait line,
// and a wait for any key.
#pragma once

#include <string>

#include "console/run_error.h"
#include "console/run_position.h"
#include "console/text_console.h"

namespace zubrik::console {

// "\r\n%s [%u行]:エラー[%d]"
std::string report_line(const RunPosition& position, std::uint16_t error_number);

// Writes the report and waits for a key. Throws WindowClosed when the window goes.
void report_run_error(TextConsole& console, const RunPosition& position, const RunError& error);

// Writes the text, waits for any key code or a double-click, then writes CR LF.
void key_wait(TextConsole& console, std::string_view text);

}  // namespace zubrik::console
