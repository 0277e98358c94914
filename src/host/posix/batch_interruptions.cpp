#include "host/posix/batch_interruptions.h"

#include <iterator>

namespace zubrik::host::posix {
namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t first_interruption = 0;

void note_interruption(int number) {
  if (first_interruption == 0) first_interruption = number;
}

struct Caught {
  bool active = false;
  sigset_t mask_before{};
  struct sigaction before[std::size(kInterruptions)]{};
};
Caught caught;

}  // namespace

sigset_t batch_interruption_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int number : kInterruptions) sigaddset(&signals, number);
  return signals;
}

void catch_batch_interruptions() {
  if (caught.active) return;
  caught.active = true;
  first_interruption = 0;
  const sigset_t signals = batch_interruption_signals();
  sigprocmask(SIG_BLOCK, &signals, &caught.mask_before);
  struct sigaction action {};
  action.sa_handler = note_interruption;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kInterruptions); ++i) {
    sigaction(kInterruptions[i], nullptr, &caught.before[i]);
    // A hangup ignored when the batch began (nohup) stays ignored, in its jobs too.
    if (kInterruptions[i] == SIGHUP && caught.before[i].sa_handler == SIG_IGN) continue;
    sigaction(kInterruptions[i], &action, nullptr);
  }
}

void release_batch_interruptions() {
  if (!caught.active) return;
  caught.active = false;
  // Unblocked first, so that one still pending is noted rather than acted on by the
  // handling that was there before.
  sigprocmask(SIG_SETMASK, &caught.mask_before, nullptr);
  for (std::size_t i = 0; i < std::size(kInterruptions); ++i)
    sigaction(kInterruptions[i], &caught.before[i], nullptr);
}

int first_batch_interruption() {
  // One that came while blocked, outside a wait, is let in now: ppoll(2) that finds a
  // job's pipe ready returns with the signal still pending, and a batch whose jobs all
  // end on the same signal would otherwise start the next files before it saw it.
  sigset_t pending;
  if (first_interruption == 0 && caught.active && sigpending(&pending) == 0) {
    bool came = false;
    for (const int number : kInterruptions) came = came || sigismember(&pending, number) == 1;
    if (came) {
      const sigset_t letting_in = mask_letting_interruptions_in();
      sigset_t blocked;
      sigprocmask(SIG_SETMASK, &letting_in, &blocked);  // the handler runs here
      sigprocmask(SIG_SETMASK, &blocked, nullptr);
    }
  }
  return first_interruption;
}

sigset_t mask_letting_interruptions_in() {
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  for (const int number : kInterruptions) sigdelset(&mask, number);
  return mask;
}

WriteEnd write_letting_interruptions_in(int descriptor, std::string_view bytes) {
  if (!caught.active) return write_all(descriptor, bytes) ? WriteEnd::written : WriteEnd::refused;
  return write_all_letting_in(descriptor, bytes, mask_letting_interruptions_in(),
                              [] { return first_interruption != 0; });
}

}  // namespace zubrik::host::posix
