#include "host/posix/input_arrival.h"

#include <fcntl.h>
#include <unistd.h>
#include <csignal>

namespace zubrik::host::posix {
namespace {

#ifdef F_SETSIG
constexpr int kInputSignal = SIGURG;  // ignored by default wherever it strays
#else
constexpr int kInputSignal = SIGIO;  // the owner is set before O_ASYNC, so it goes to us alone
#endif

// The terminal's own settings, kept where a signal handler can put them back.
struct Watch {
  int descriptor = -1;
  int owner = 0;
  int signal = 0;  // F_GETSIG's: 0 is the plain SIGIO
  volatile sig_atomic_t active = 0;
};
Watch watch;
volatile sig_atomic_t arrived = 1;

void on_input(int) { arrived = 1; }

bool catch_input_signal() {
  static const bool caught = [] {
    struct sigaction action {};
    action.sa_handler = on_input;
    action.sa_flags = SA_RESTART;  // an arrival interrupts nothing that needs to know
    sigemptyset(&action.sa_mask);
    return sigaction(kInputSignal, &action, nullptr) == 0;
  }();
  if (!caught) return false;
  sigset_t input_signal;
  sigemptyset(&input_signal);
  sigaddset(&input_signal, kInputSignal);
  return sigprocmask(SIG_UNBLOCK, &input_signal, nullptr) == 0;  // blocked by whoever started us
}

// Async-signal-safe: fcntl(2) alone.
void put_back(int descriptor, int owner, [[maybe_unused]] int signal) {
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_ASYNC);
  fcntl(descriptor, F_SETOWN, owner);
#ifdef F_SETSIG
  fcntl(descriptor, F_SETSIG, signal);
#endif
}

}  // namespace

void watch_input(int descriptor) {
  arrived = 1;
  if (!watch.active) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ASYNC) != 0) return;  // not ours to take over
    if (!catch_input_signal()) return;
    watch.descriptor = descriptor;
    watch.owner = fcntl(descriptor, F_GETOWN);
#ifdef F_SETSIG
    watch.signal = fcntl(descriptor, F_GETSIG);
    if (watch.signal < 0) return;
#endif
  }
#ifdef F_SETSIG
  if (fcntl(descriptor, F_SETSIG, kInputSignal) != 0) {
    stop_watching_input();
    return;
  }
#endif
  // The owner before the flag, where the terminal keeps it (BSD), and again after it,
  // where setting the flag makes the foreground process group the owner (Linux).
  const int flags = fcntl(descriptor, F_GETFL);
  watch.active = 1;  // from here a fault puts everything back
  if (flags < 0 || fcntl(descriptor, F_SETOWN, getpid()) != 0 ||
      fcntl(descriptor, F_SETFL, flags | O_ASYNC) != 0 ||
      fcntl(descriptor, F_SETOWN, getpid()) != 0) {
    stop_watching_input();
  }
  arrived = 1;
}

void stop_watching_input() {
  if (!watch.active) return;
  watch.active = 0;
  put_back(watch.descriptor, watch.owner, watch.signal);
}

bool take_input_arrival() {
  if (!watch.active) return true;
  if (!arrived) return false;
  arrived = 0;  // lowered before the look: what comes after it raises it again
  return true;
}

}  // namespace zubrik::host::posix
