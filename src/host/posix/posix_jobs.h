// A batch's jobs on POSIX: each job a forked process with a pipe back to the batch;
// SIGINT, SIGTERM and SIGHUP noted while the batch runs (batch_interruptions.h), and
// passed on to the jobs as SIGTERM, which raises their stop flag. A job's process raises
// it too when the batch's process ends by any means (its parent-death signal), so that
// no job outlives the batch with its outputs left unclosed.
#pragma once

#include <sys/types.h>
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
  void stop_jobs() override;
  std::vector<JobEvent> wait_for_jobs(int timeout_ms) override;
  std::size_t running_jobs() const override;

 private:
  struct Job {
    pid_t process = -1;
    int from_job = -1;  // the pipe's read end; -1 once the job has been reported ended
  };
  JobEnd collect(Job& job);

  std::vector<Job> jobs_;
  bool catching_ = false;
};

}  // namespace zubrik::host::posix
