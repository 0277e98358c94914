// The interruptions of a command-line batch: SIGINT, SIGTERM and SIGHUP (the terminal
// gone). While caught, a handler notes them; they stay blocked except while the batch
// waits, so that none slips in between the batch's look at them and its wait, and a job's
// process starts with them blocked until it has handlers of its own.
//
// The batch waits in two places: for its jobs (PosixJobs, in ppoll(2)) and for room on
// standard error, whose reader may stop reading. Either wait lets the interruptions in,
// so no signal of theirs is held back while the batch waits; once one came, standard
// error is waited for no more, so that the batch still ends. A hangup ignored when the
// batch began (nohup) stays ignored, by the batch and its jobs.
#pragma once

#include <csignal>
#include <string_view>

#include "host/posix/write_all.h"

namespace zubrik::host::posix {

// Installs the handlers and blocks the signals (once until released).
void catch_batch_interruptions();

// Puts back the handlers and the signal mask that were there before.
void release_batch_interruptions();

// The first interruption noted since catch_batch_interruptions(), a signal number; 0
// while none came.
int first_batch_interruption();

// The signal mask to wait with: the one in force, the interruptions let in.
sigset_t mask_letting_interruptions_in();

// SIGINT, SIGTERM and SIGHUP.
sigset_t batch_interruption_signals();

// Writes all of `bytes` (write_all_letting_in): while the interruptions are caught, a
// wait for room lets them in, and once one came, what the reader has no room for at once
// is given up. Not caught, a plain write_all.
WriteEnd write_letting_interruptions_in(int descriptor, std::string_view bytes);

}  // namespace zubrik::host::posix
