// Processes for a command-line batch: its files are converted in worker processes, a few
// long-lived ones, each taking one file at a time from the batch, so that a fault in one
// conversion ends only its own process and fails only its file. The batch starts
// workers, hands each its next task, waits for what they send back and for their ends,
// and is told when the operator interrupts it. A worker never outlives the batch's
// process: when that ends by any means, every worker still running is told to stop,
// ends its task through its own orderly end and takes no further one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"

namespace zubrik::host {

// A worker's way back to the batch, a byte stream; the batch frames its own messages.
class JobPipe {
 public:
  virtual ~JobPipe() = default;
  // Sends all of `bytes`; false when the batch no longer listens.
  virtual bool send(std::string_view bytes) = 0;
};

// What a worker runs for each task the batch hands it, in the worker's process: `task`
// as the batch handed it. `stop` is raised from a signal handler when the batch is
// interrupted, the worker is told to stop, or the batch's process has gone; the work is
// expected to end soon after, through its own orderly end, and the worker then takes no
// further task. Each task begins with the floating-point environment and the signal mask
// the worker began with.
using JobWork =
    std::function<void(std::string_view task, JobPipe& to_batch, const std::atomic<bool>& stop)>;

using JobId = std::size_t;

// How a worker's process ended.
struct JobEnd {
  enum class Kind : std::uint8_t { exited, killed } kind = Kind::exited;
  int exit_status = 0;      // when exited
  std::string signal_name;  // when killed: the signal as the host names it
};

// What wait_for_jobs saw of one worker: bytes it sent (in order, possibly none) and, once
// its process has ended and every byte it sent has been handed over, its end.
struct JobEvent {
  JobId job = 0;
  std::string bytes;
  std::optional<JobEnd> end;
};

// The interruptions the batch answers: SIGINT, SIGTERM and SIGHUP (its terminal gone) on
// POSIX.
enum class Interruption : std::uint8_t { none, interrupt, terminate, hang_up };

// The longest task a worker is handed; a task is a few bytes (which file is next).
inline constexpr std::size_t kLongestTask = 64;

class HostJobs {
 public:
  virtual ~HostJobs() = default;

  // How many jobs the machine runs at once (its processors available to the program).
  virtual unsigned processor_count() = 0;

  // A steady clock for the batch's progress and summary, in nanoseconds.
  virtual std::uint64_t steady_nanoseconds() = 0;

  // What the batch reads of an input for its progress total, the file named as on the
  // command line: its length, and its first `bytes` bytes (fewer when it is shorter).
  virtual HostResult<std::uint64_t> input_length(std::string_view path) = 0;
  virtual HostResult<std::string> input_start(std::string_view path, std::size_t bytes) = 0;

  // From catch_interruptions() to release_interruptions() an interruption ends nothing
  // by itself: it is noted, ends a wait_for_jobs, and interruption() tells the first one.
  virtual void catch_interruptions() = 0;
  virtual void release_interruptions() = 0;
  virtual Interruption interruption() = 0;

  // Starts a worker: a process of its own (made between catch_interruptions() and
  // release_interruptions()) that waits for tasks and runs `work` for each, in the order
  // handed. A host that forks runs `work` itself in the new process; a host without fork
  // starts the program again, marked as a worker, and the program builds the same work
  // from the batch's arguments and hands it to serve_tasks there. A worker ends when its
  // tasks are ended (end_tasks) and it has done the last one, when it is told to stop or
  // its batch has gone (taking no further task), or when the work ends the process.
  // Refused when the system cannot make another process now (too many processes or open
  // files): one may be made again once a running worker ends.
  virtual HostResult<JobId> start_job(const JobWork& work) = 0;

  // Hands a running worker its next task (at most kLongestTask bytes), to be run once it
  // has done those handed before. False when the worker takes no more tasks: its tasks
  // were ended, or its process is ending or has ended. A task handed is not yet taken: a
  // worker that stops or ends before it runs the work leaves it undone.
  virtual bool hand_task(JobId job, std::string_view task) = 0;

  // Tells a worker it gets no more tasks: it ends once it has done those handed.
  virtual void end_tasks(JobId job) = 0;

  // Raises `stop` in every worker that is still running and ends their tasks.
  virtual void stop_jobs() = 0;

  // Waits until a running worker sends something or ends, an interruption comes, or
  // `timeout_ms` milliseconds pass (-1: no time limit). Gives what came, possibly nothing.
  virtual std::vector<JobEvent> wait_for_jobs(int timeout_ms) = 0;

  // How many started workers have not yet been reported ended.
  virtual std::size_t running_jobs() const = 0;

  // In a worker's process that the host started afresh (see start_job): runs `work` for
  // each task the batch hands, as start_job says, and gives the status the process ends
  // with. A host whose workers are forked never starts such a process: it refuses with
  // kNoWorkerHere.
  virtual int serve_tasks(const JobWork& /*work*/) { return kNoWorkerHere; }
  static constexpr int kNoWorkerHere = 70;
};

}  // namespace zubrik::host
