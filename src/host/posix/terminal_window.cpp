#include "host/posix/terminal_window.h"

#include "core/key_codes.h"
#include "host/posix/input_arrival.h"
#include "host/posix/window_signals.h"
#include "host/posix/write_all.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

namespace zubrik::host::posix {
namespace {

constexpr const char* kEnterTerminal = "\x1b[22;0t\x1b[?1049h\x1b[?1000h\x1b[?1006h";
constexpr const char* kLeaveTerminal =
    "\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l\x1b[23;0t";
constexpr int kDoubleClickMs = 500;
constexpr int kSequenceWaitMs = 30;  // for the rest of an escape sequence

/* ==== the terminal's state, kept where a signal handler can restore it ==== */

struct SavedTerminal {
  int descriptor = -1;
  termios mode{};
  volatile sig_atomic_t active = 0;
};
SavedTerminal saved;

}  // namespace

// Async-signal-safe: only fcntl(2), write(2) and tcsetattr(3).
void restore_terminal() {
  stop_watching_input();
  if (!saved.active) return;
  saved.active = 0;
  const char* leave = kLeaveTerminal;
  std::size_t length = 0;
  while (leave[length] != '\0') ++length;
  [[maybe_unused]] const ssize_t ignored = ::write(saved.descriptor, leave, length);
  tcsetattr(saved.descriptor, TCSAFLUSH, &saved.mode);
}

namespace {

long long now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

std::unique_ptr<TerminalWindow> TerminalWindow::open(int input, int output,
                                                     const std::string& title,
                                                     TypedSpellings& spellings) {
  termios mode{};
  if (tcgetattr(input, &mode) != 0) return nullptr;
  if (!catch_window_signals()) return nullptr;

  saved.descriptor = output;
  saved.mode = mode;
  termios raw = mode;
  raw.c_iflag &= ~(BRKINT | ICRNL | INPCK | ISTRIP | IXON);  // no break, no CR to NL, no flow
  raw.c_oflag &= ~OPOST;                                     // bytes go out as they are
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~(ECHO | ICANON | IEXTEN | ISIG);  // no echo, no lines, Ctrl+C as a byte
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  std::unique_ptr<TerminalWindow> window(new TerminalWindow(input, output, raw, title, spellings));
  static const bool restored_at_exit = std::atexit(restore_terminal) == 0;
  (void)restored_at_exit;
  if (!window->take_terminal(TCSAFLUSH)) return nullptr;
  catch_stop_signals();
  return window;
}

TerminalWindow::TerminalWindow(int input, int output, const termios& raw_mode,
                               const std::string& title, TypedSpellings& spellings)
    : input_(input),
      output_(output),
      raw_mode_(raw_mode),
      title_(title),
      decoder_(locale_character_set(), spellings),
      painter_(locale_character_set()) {}

// Raw mode, the alternate screen, mouse reports and the title; everything is drawn anew
// at the next repaint. `when`: how tcsetattr(3) treats what is waiting to be read.
bool TerminalWindow::take_terminal(int when) {
  while (tcsetattr(input_, when, &raw_mode_) != 0) {
    // A program continued in the background is stopped by SIGTTOU here until fg; told
    // to end meanwhile (a shell's kill continues a stopped job after the signal), it
    // waits for the terminal no longer, and the close is taken at the next look.
    if (errno != EINTR || close_came()) return false;
  }
  saved.active = 1;
  watch_input(input_);
  write_all(kEnterTerminal);
  write_all("\x1b]0;" + title_ + "\x07");
  take_size();
  return true;
}

TerminalWindow::~TerminalWindow() { restore_terminal(); }

void TerminalWindow::take_size() {
  winsize size{};
  if (ioctl(output_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    painter_.resize(size.ws_row, size.ws_col);
  }
  dirty_ = true;
}

void TerminalWindow::write_all(std::string_view bytes) { posix::write_all(output_, bytes); }

void TerminalWindow::repaint() {
  if (!dirty_ || screen_ == nullptr || closed_ || !saved.active) return;
  dirty_ = false;
  write_all(painter_.paint(*screen_));
}

void TerminalWindow::beep() { write_all("\x07"); }

void TerminalWindow::key_code(std::uint8_t code) {
  delivered_ = true;
  events_->key_code(code);
}

void TerminalWindow::mouse_press() {
  const long long now = now_ms();
  if (now - last_press_ms_ <= kDoubleClickMs) {
    delivered_ = true;
    events_->double_click();
    last_press_ms_ = -1000000;
  } else {
    last_press_ms_ = now;
  }
}

void TerminalWindow::take_signals() {
  PendingSignals pending = take_window_signals();
  if (pending.stop && !closed_) {
    // As full-screen programs do: the terminal given back as it was, then the stop.
    restore_terminal();
    stop_program();
    // The SIGCONT among them; a size change is taken with the terminal.
    const PendingSignals meanwhile = take_window_signals();
    pending.interrupt = pending.interrupt || meanwhile.interrupt;
    pending.close = pending.close || meanwhile.close;
    pending.resume = true;
  }
  // After a stop, SIGSTOP's too that gave no sign before, the shell has had the terminal:
  // take it again and draw everything.
  if (pending.resume && !closed_ && !pending.close) take_terminal(TCSADRAIN);
  if (pending.resize) take_size();
  if (pending.interrupt) key_code(core::code_of(core::KeyCode::ctrl_c));
  if (pending.close) closed_ = true;
}

// Reads what the terminal has; false when it has gone.
bool TerminalWindow::read_input() {
  char bytes[256];
  const ssize_t got = ::read(input_, bytes, sizeof bytes);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (got <= 0) return false;
  decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(got)), *this);
  return true;
}

void TerminalWindow::handle_messages(WindowEvents& events, bool wait) {
  events_ = &events;
  delivered_ = false;
  bool looked = false;
  for (;;) {
    take_signals();
    if (closed_) break;
    repaint();
    pollfd watched[2] = {{input_, POLLIN, 0}, {window_signal_descriptor(), POLLIN, 0}};
    const int timeout =
        decoder_.inside_sequence() ? kSequenceWaitMs : (wait && !delivered_ ? -1 : 0);
    // A check looks at the terminal only when input came since the last look; once it
    // looks, it reads until nothing is left.
    const bool arrived = take_input_arrival();
    if (timeout == 0 && !looked && !arrived) break;
    looked = true;
    const int ready = poll(watched, 2, timeout);
    if (ready < 0 && errno != EINTR) {
      closed_ = true;
      break;
    }
    if (ready == 0) {
      if (decoder_.inside_sequence()) {
        decoder_.finish_sequence(*this);
        continue;
      }
      break;  // nothing more pending
    }
    if ((watched[0].revents & POLLIN) != 0) {
      if (!read_input()) closed_ = true;
    } else if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      closed_ = true;
    }
  }
  if (closed_) events.window_closed();
  events_ = nullptr;
}

// The terminal given back, and the console's last rows written on the normal screen, so
// that the result or the report can still be read and copied there.
void TerminalWindow::close() {
  closed_ = true;
  const bool held = saved.active;
  restore_terminal();
  if (held && screen_ != nullptr) write_all(painter_.plain_text(*screen_));
}

}  // namespace zubrik::host::posix
