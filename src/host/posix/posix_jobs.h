// A batch's workers on POSIX: each a forked process with one socket pair to the batch,
// tasks going one way (each a 4-byte length and its bytes), what the work sends the
// other; SIGINT, SIGTERM and SIGHUP noted while the batch runs (batch_interruptions.h),
// and passed on to the workers as SIGTERM, which raises their stop flag. A worker's
// process raises it too when the batch's process ends by any means (its parent-death
// signal), and finds no further task then (the batch's end of the socket is closed), so
// that no conversion outlives the batch with its outputs left unclosed.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

#include "host/host_jobs.h"

namespace zubrik::host::posix {

class PosixJobs final : public HostJobs {
 public:
  PosixJobs() = default;
  ~PosixJobs() override;
  PosixJobs(const PosixJobs&) = delete;
  PosixJobs& operator=(const PosixJobs&) = delete;

  unsigned processor_count() override;
  std::uint64_t steady_nanoseconds() override;
  HostResult<std::uint64_t> input_length(std::string_view path) override;
  HostResult<std::string> input_start(std::string_view path, std::size_t bytes) override;
  void catch_interruptions() override;
  void release_interruptions() override;
  Interruption interruption() override;
  HostResult<JobId> start_job(const JobWork& work) override;
  bool hand_task(JobId job, std::string_view task) override;
  void end_tasks(JobId job) override;
  void stop_jobs() override;
  std::vector<JobEvent> wait_for_jobs(int timeout_ms) override;
  std::size_t running_jobs() const override;

 private:
  struct Job {
    pid_t process = -1;
    int channel = -1;         // the batch's end of the socket; -1 once reported ended
    bool takes_tasks = true;  // until its tasks are ended or a hand-over fails
  };
  JobEnd collect(Job& job);

  std::vector<Job> jobs_;
  std::string piece_;  // what one read from a worker takes
  bool catching_ = false;
};

}  // namespace zubrik::host::posix
