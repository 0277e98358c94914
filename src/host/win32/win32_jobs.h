// A batch's workers on Windows, which has no fork: each worker is the program started
// again (zubrik01.com, with the worker's mark kWorkerMark and the batch's process id),
// its standard input and output two pipes to the batch (job_pipes.h), no console of its
// own (CREATE_NO_WINDOW). It is handed the batch's arguments first and builds from them
// the same work the batch would run (win32_job_worker.h). Every worker is put in one job
// object that kills what it holds when its last handle closes, so no worker outlives the
// batch's process however that ends. A thread per worker reads what it sends and, at the
// end of its stream, waits for its process and reports its end; Ctrl+C and Ctrl+Break
// (and the console closed, or the session ending) are caught while the batch runs and
// end the batch's wait.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host_jobs.h"

namespace zubrik::host::win32 {

class Win32Jobs final : public HostJobs {
 public:
  // `arguments`: the command line's (UTF-8, wildcards expanded), handed to every worker.
  explicit Win32Jobs(std::vector<std::string> arguments);
  ~Win32Jobs() override;
  Win32Jobs(const Win32Jobs&) = delete;
  Win32Jobs& operator=(const Win32Jobs&) = delete;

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
    HANDLE process = nullptr;
    HANDLE tasks = nullptr;  // the batch's end of the worker's standard input, until ended
    std::thread reader;      // reads the worker's standard output, then waits for its end
    bool takes_tasks = true;
    bool ended = false;  // its end has been reported
  };
  // On the job's reader thread, which touches nothing of the batch but the events.
  void read_from(JobId id, HANDLE reports, HANDLE process);

  std::vector<std::string> arguments_;
  std::vector<std::unique_ptr<Job>> jobs_;
  HANDLE job_object_ = nullptr;
  std::mutex mutex_;  // over events_
  std::condition_variable changed_;
  std::deque<JobEvent> events_;
  unsigned interruptions_seen_ = 0;  // the interruptions when the last wait ended
  bool catching_ = false;
};

// A worker's end as the batch reports it: an exception code (0xC0000005 ...) as the
// process being ended by it, any other code as its exit status.
JobEnd job_end_of_exit_code(DWORD code);

}  // namespace zubrik::host::win32
