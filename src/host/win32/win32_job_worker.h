// A worker's process on Windows (win32_jobs.h): its standard input brings the batch's
// arguments and then its tasks, its standard output takes what the work sends. A thread
// reads the tasks as they come, so that a stop raises the work's stop flag while a file
// is converted; another raises it when the batch's process has gone. Each task begins
// with the floating-point environment the worker began with. A fault no operation
// handles ends the process at once with the fault's code, which the batch reports as
// that file's end; no dialog, no debugger.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "host/host_jobs.h"

namespace zubrik::host::win32 {

class Win32JobWorker final : public HostJobs {
 public:
  // `batch`: the batch's process id, from the worker's arguments.
  explicit Win32JobWorker(DWORD batch);

  // The batch's arguments, the first thing it sends; nothing when it sent none.
  std::optional<std::vector<std::string>> batch_arguments();

  int serve_tasks(const JobWork& work) override;

  // A worker starts no workers of its own and has no batch to wait for.
  unsigned processor_count() override { return 1; }
  std::uint64_t steady_nanoseconds() override { return 0; }
  HostResult<std::uint64_t> input_length(std::string_view) override {
    return refusal<std::uint64_t>();
  }
  HostResult<std::string> input_start(std::string_view, std::size_t) override {
    return refusal<std::string>();
  }
  void catch_interruptions() override {}
  void release_interruptions() override {}
  Interruption interruption() override { return Interruption::none; }
  HostResult<JobId> start_job(const JobWork&) override { return refusal<JobId>(); }
  bool hand_task(JobId, std::string_view) override { return false; }
  void end_tasks(JobId) override {}
  void stop_jobs() override {}
  std::vector<JobEvent> wait_for_jobs(int) override { return {}; }
  std::size_t running_jobs() const override { return 0; }

 private:
  template <typename T>
  static HostResult<T> refusal() {
    return HostResult<T>::refused(SystemError{ERROR_NOT_SUPPORTED, ERROR_NOT_SUPPORTED});
  }

  DWORD batch_;
  HANDLE from_batch_;
  HANDLE to_batch_;
};

}  // namespace zubrik::host::win32
