#include "host/win32/win32_error_output.h"

#include "host/win32/standard_streams.h"

namespace zubrik::host::win32 {

bool Win32ErrorOutput::is_terminal() { return is_console(StandardStream::error); }

int Win32ErrorOutput::columns() { return console_columns(StandardStream::error); }

void Win32ErrorOutput::write(std::string_view text) {
  // Nothing to do when standard error refuses: there is no other place to say so.
  if (given_up_) return;
  given_up_ = !write_text(StandardStream::error, text);
}

}  // namespace zubrik::host::win32
