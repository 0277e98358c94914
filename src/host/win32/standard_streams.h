// Standard output and standard error of the console program (zubrik01.com): a console
// is written through WriteConsoleW, so every character shows whatever the console's code
// page; anything else (a file, a pipe) gets the text in the console's output code page,
// as the system's own console programs write redirected output (the OEM code page when
// the process has no console). Texts come as UTF-8.
#pragma once

#include <string_view>

namespace zubrik::host::win32 {

enum class StandardStream { output, error };

bool is_console(StandardStream stream);

// The console's width in columns; 0 when the stream is no console.
int console_columns(StandardStream stream);

// Writes all of `text`; false when the stream refuses. On a console, ESC [ K (what the
// progress line uses to erase the rest of its row) is done by the console's own
// functions, so no virtual-terminal mode is needed.
bool write_text(StandardStream stream, std::string_view text);

}  // namespace zubrik::host::win32
