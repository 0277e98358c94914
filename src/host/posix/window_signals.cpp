#include "host/posix/window_signals.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace zubrik::host::posix {
namespace {

int signal_pipe[2] = {-1, -1};
volatile sig_atomic_t signals_pending = 0;  // spares a message check its read(2)
volatile sig_atomic_t breaks_caught = 0;
volatile sig_atomic_t breaks_when_taken = 0;  // breaks_caught at the last take
volatile sig_atomic_t closes_caught = 0;

void on_signal(int number) {
  const int saved_errno = errno;
  signals_pending = 1;
  if (number == SIGINT) breaks_caught = breaks_caught + 1;
  if (number == SIGHUP || number == SIGTERM) closes_caught = closes_caught + 1;
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t ignored = ::write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

bool catch_window_signals() {
  if (signal_pipe[0] >= 0) return true;
  // Non-blocking at both ends: the draining read ends when the pipe is empty, and the handler
  // cannot hang on a full one.
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);  // no SA_RESTART: a waiting read(2) returns with EINTR
  for (const int number : {SIGINT, SIGHUP, SIGTERM, SIGWINCH}) sigaction(number, &action, nullptr);
  return true;
}

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (const int number : {SIGTSTP, SIGCONT}) sigaction(number, &action, nullptr);
}

void stop_program() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction caught {};
  sigaction(SIGTSTP, &default_action, &caught);
  sigset_t stop_signal;
  sigemptyset(&stop_signal);
  sigaddset(&stop_signal, SIGTSTP);
  // A blocked SIGTSTP would stay pending, and raise would return without stopping.
  sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);
  raise(SIGTSTP);  // the program stands here until it is continued
  sigaction(SIGTSTP, &caught, nullptr);
}

int window_signal_descriptor() { return signal_pipe[0]; }

WriteEnd write_until_break_or_close(int descriptor, std::string_view bytes) {
  // Blocked but while the write waits, so that one cannot come between the look at what
  // came and the wait.
  sigset_t ending;
  sigemptyset(&ending);
  for (const int number : {SIGINT, SIGHUP, SIGTERM}) sigaddset(&ending, number);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ending, &before);
  const WriteEnd end = write_all_letting_in(descriptor, bytes, before, [] {
    return breaks_caught != breaks_when_taken || closes_caught != 0;
  });
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return end;
}

bool close_came() { return closes_caught != 0; }

PendingSignals take_window_signals() {
  breaks_when_taken = breaks_caught;
  PendingSignals pending;
  if (signal_pipe[0] < 0 || !signals_pending) return pending;
  signals_pending = 0;
  char numbers[32];
  ssize_t got;
  while ((got = ::read(signal_pipe[0], numbers, sizeof numbers)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      switch (numbers[i]) {
        case SIGINT: pending.interrupt = true; break;
        case SIGWINCH: pending.resize = true; break;
        case SIGTSTP: pending.stop = true; break;
        case SIGCONT: pending.resume = true; break;
        default: pending.close = true; break;
      }
    }
  }
  return pending;
}

}  // namespace zubrik::host::posix
