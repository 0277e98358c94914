// The signals a console window acts on, caught once and handed over through a pipe, so
// that a window waiting in poll(2) wakes for them and nothing is lost between a check
// and a wait:
//   SIGINT    a break from outside, like Ctrl+C
//   SIGHUP    the terminal has gone: the window is closed
//   SIGTERM   the window is closed, so the run still ends through the run end
//   SIGWINCH  the terminal's size changed
// None of them restarts what it interrupts: a write that a reader holds ends for a break
// or a close, and a wait for the terminal for a close, so nothing holds the program when
// it is told to end. And, for a window that holds a terminal (catch_stop_signals):
//   SIGTSTP   a stop: the window gives the terminal back, then stops the program
//   SIGCONT   the program goes on after a stop (SIGSTOP too, which cannot be caught)
#pragma once

#include <string_view>

#include "host/posix/write_all.h"

namespace zubrik::host::posix {

struct PendingSignals {
  bool interrupt = false;
  bool close = false;
  bool resize = false;
  bool stop = false;
  bool resume = false;
};

// Installs the handlers (once); false when the pipe cannot be made.
bool catch_window_signals();

// Installs the handlers of SIGTSTP and SIGCONT too; after catch_window_signals.
void catch_stop_signals();

// Stops the program as SIGTSTP's default action does, and returns once it goes on
// (at once, when nothing could ever continue it: an orphaned process group).
void stop_program();

// The descriptor to watch in poll(2): readable when signals are pending.
int window_signal_descriptor();

// Writes all of `bytes` to a pipe or terminal whose reader may stop reading
// (write_all_letting_in), waiting for room only while no break waits to be taken and no
// close came: then what there is no room for at once is given up.
WriteEnd write_until_break_or_close(int descriptor, std::string_view bytes);

// What arrived since the last call.
PendingSignals take_window_signals();

// Whether a close (SIGHUP, SIGTERM) came: a wait restarted after a signal ends when one
// did, as the run is ending.
bool close_came();

}  // namespace zubrik::host::posix
