// The terminal window: the console when standard input and output are terminals. The
// terminal is put in raw mode (Ctrl+C arrives as key code 3, not as a signal) and on its
// alternate screen; the console's screen is painted on it; the title is set; mouse
// presses are reported, two within half a second making a double-click. The terminal is
// restored on every way out: the run end, exit, and (through the fault handler) a fatal
// signal.
//
//   ESC [ ? 1049 h / l     alternate screen on / off
//   ESC [ ? 1000 h / l, ESC [ ? 1006 h / l    mouse presses, in SGR form, on / off
//   ESC [ 22 ; 0 t, ESC [ 23 ; 0 t            keep / bring back the terminal's title
//   ESC ] 0 ; title BEL    set the title
//   BEL                    beep
//
// Signals: SIGWINCH repaints for the new size, SIGHUP and SIGTERM close the window (the
// run ends through the run end), SIGINT from outside is a break, like Ctrl+C. SIGTSTP
// gives the terminal back as it was and then stops the program; SIGCONT (after it, or
// after SIGSTOP, which cannot be caught) takes the terminal again and draws everything.
// Ctrl+Z stays the key code 26, as in the Windows window: stopping is for kill -TSTP.
//
// A message check reads the terminal only when input has come since it last looked,
// which the terminal tells with a signal (input_arrival.h); a check that finds nothing
// new makes no system call.
//
// When the window closes, the console's last rows are left on the normal screen.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "host/host_window.h"
#include "host/posix/terminal_keys.h"
#include "host/posix/terminal_painter.h"
#include "host/posix/typed_spellings.h"

namespace zubrik::host::posix {

// Gives the terminal back as it was (its mode, its screen, its file flags), if a terminal
// window has it; async-signal-safe.
void restore_terminal();

class TerminalWindow final : public HostWindow, private TerminalKeySink {
 public:
  // Nothing when the terminal cannot be set up. `spellings`: where the characters typed
  // are noted, for the file system.
  static std::unique_ptr<TerminalWindow> open(int input, int output, const std::string& title,
                                              TypedSpellings& spellings);
  ~TerminalWindow() override;

  void attach(const ScreenImage& screen) override { screen_ = &screen; }
  void invalidate() override { dirty_ = true; }
  void row_finished(std::string_view) override {}
  void handle_messages(WindowEvents& events, bool wait) override;
  void beep() override;
  void close() override;

 private:
  TerminalWindow(int input, int output, const termios& raw_mode, const std::string& title,
                 TypedSpellings& spellings);
  bool take_terminal(int when);
  void take_size();
  void repaint();
  void write_all(std::string_view bytes);
  bool read_input();
  void take_signals();

  // What the key decoder delivers.
  void key_code(std::uint8_t code) override;
  void mouse_press() override;
  void character_refused() override { beep(); }

  int input_;
  int output_;
  termios raw_mode_;
  std::string title_;
  TerminalKeyDecoder decoder_;
  TerminalPainter painter_;
  const ScreenImage* screen_ = nullptr;
  WindowEvents* events_ = nullptr;  // while handle_messages runs
  bool dirty_ = true;
  bool closed_ = false;
  bool delivered_ = false;  // something reached the console in this handling
  long long last_press_ms_ = -1000000;
};

}  // namespace zubrik::host::posix
