// Processes for a command-line batch: each file is converted in a process of its own, so
// that a fault or a failure in one never touches another file's outputs. The batch
// starts jobs, waits for what they send back and for their ends, and is told when the
// operator interrupts it. A job never outlives the batch's process: when that ends by any
// means, every job still running is told to stop and ends through its own orderly end.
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

// A job's way back to the batch, a byte stream; the batch frames its own messages.
class JobPipe {
 public:
  virtual ~JobPipe() = default;
  // Sends all of `bytes`; false when the batch no longer listens.
  virtual bool send(std::string_view bytes) = 0;
};

// What runs in a job's process. `stop` is raised from a signal handler when the batch is
// interrupted, the job is told to stop, or the batch's process has gone; the work is
// expected to end soon after, through its own orderly end. The process ends when the work
// returns.
using JobWork = std::function<void(JobPipe& to_batch, const std::atomic<bool>& stop)>;

using JobId = std::size_t;

// How a job's process ended.
struct JobEnd {
  enum class Kind : std::uint8_t { exited, killed } kind = Kind::exited;
  int exit_status = 0;      // when exited
  std::string signal_name;  // when killed: the signal as the host names it
};

// What wait_for_jobs saw of one job: bytes it sent (in order, possibly none) and, once its
// process has ended and every byte it sent has been handed over, its end.
struct JobEvent {
  JobId job = 0;
  std::string bytes;
  std::optional<JobEnd> end;
};

// The interruptions the batch answers: SIGINT, SIGTERM and SIGHUP (its terminal gone) on
// POSIX.
enum class Interruption : std::uint8_t { none, interrupt, terminate, hang_up };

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

  // Starts `work` in a process of its own (between catch_interruptions() and
  // release_interruptions()). Refused when the system cannot make another process now
  // (too many processes or open files): one may be made again once a running job ends.
  virtual HostResult<JobId> start_job(const JobWork& work) = 0;

  // Raises `stop` in every job that is still running.
  virtual void stop_jobs() = 0;

  // Waits until a running job sends something or ends, an interruption comes, or
  // `timeout_ms` milliseconds pass (-1: no time limit). Gives what came, possibly nothing.
  virtual std::vector<JobEvent> wait_for_jobs(int timeout_ms) = 0;

  // How many started jobs have not yet been reported ended.
  virtual std::size_t running_jobs() const = 0;
};

}  // namespace zubrik::host
