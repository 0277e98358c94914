// The signals a console window acts on, caught once and handed over through a pipe, so
// that a window waiting in poll(2) wakes for them and nothing is lost between a check
// and a wait:
//   SIGINT    a break from outside, like Ctrl+C
//   SIGHUP    the terminal has gone: the window is closed
//   SIGTERM   the window is closed, so the run still ends through the run end
//   SIGWINCH  the terminal's size changed
#pragma once

namespace zubrik::host::posix {

struct PendingSignals {
  bool interrupt = false;
  bool close = false;
  bool resize = false;
};

// Installs the handlers (once); false when the pipe cannot be made.
bool catch_window_signals();

// The descriptor to watch in poll(2): readable when signals are pending.
int window_signal_descriptor();

// What arrived since the last call.
PendingSignals take_window_signals();

}  // namespace zubrik::host::posix
