// The pipe window: the console when standard input is not a terminal. The console's text
// goes to standard output as a transcript, one line per screen line, in the locale's
// character set. Key codes are read from standard input only while the console waits
// for an answer or a key, one character at a time, so answers piped in by a script are
// never read ahead and lost. LF and CR LF are Enter; the end of input closes the window.
// When the input is a terminal in its ordinary mode, the terminal has already echoed the
// typed line, so the console's own showing of it is left out of the transcript.
#pragma once

#include <string>

#include "host/host_window.h"
#include "host/posix/code_page.h"

namespace zubrik::host::posix {

class PipeWindow final : public HostWindow {
 public:
  PipeWindow(int input, int output, bool input_echoed);

  void console_wrote(std::string_view bytes) override;
  bool check_messages() override { return !closed_; }
  WindowEvent wait_for_event() override;
  void beep() override {}  // a transcript has no bell
  void close() override;

 private:
  void emit_line_so_far();
  void emit(std::string_view text);
  bool read_byte(char& byte);

  int input_;
  int output_;
  CodePageConverter to_locale_;
  CodePageConverter from_locale_;
  std::string line_;               // CP932 bytes of the current line not yet emitted
  bool line_started_ = false;      // part of the current line is already out
  std::string waiting_key_codes_;  // the trail byte of a double-byte character
  bool after_carriage_return_ = false;
  bool input_echoed_;
  bool echo_to_skip_ = false;  // the typed line, up to its LF, is on the terminal already
  bool closed_ = false;
};

}  // namespace zubrik::host::posix
