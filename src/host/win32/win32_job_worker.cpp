#include "host/win32/win32_job_worker.h"

#include <atomic>
#include <cfenv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "host/win32/job_pipes.h"

namespace zubrik::host::win32 {
namespace {

// A worker's status when its work threw instead of returning; the batch sees an end
// without an outcome.
constexpr int kWorkThrew = 70;

class PipeToBatch final : public JobPipe {
 public:
  explicit PipeToBatch(HANDLE pipe) : pipe_(pipe) {}
  bool send(std::string_view bytes) override { return write_whole(pipe_, bytes); }

 private:
  HANDLE pipe_;
};

LONG WINAPI end_with_fault_code(EXCEPTION_POINTERS* fault) {
  TerminateProcess(GetCurrentProcess(), fault->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// The tasks read so far, a stop, the end of the tasks; filled by the reader thread.
struct TaskQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> tasks;
  bool ended = false;
  std::atomic<bool> stop{false};

  void raise_stop() {
    std::lock_guard lock(mutex);
    stop.store(true);
    changed.notify_all();
  }
};

void read_tasks(HANDLE from_batch, TaskQueue& queue) {
  for (;;) {
    const std::optional<std::uint32_t> length = read_length(from_batch);
    if (length == kStopFrame) {
      queue.raise_stop();
      continue;  // the stream's end still follows
    }
    std::string task;
    const bool whole = length && *length <= kLongestTask &&
                       (task.resize(*length), read_whole(from_batch, task.data(), task.size()));
    std::lock_guard lock(queue.mutex);
    if (!whole) {
      queue.ended = true;
      queue.changed.notify_all();
      return;
    }
    queue.tasks.push_back(std::move(task));
    queue.changed.notify_all();
  }
}

}  // namespace

Win32JobWorker::Win32JobWorker(DWORD batch)
    : batch_(batch),
      from_batch_(GetStdHandle(STD_INPUT_HANDLE)),
      to_batch_(GetStdHandle(STD_OUTPUT_HANDLE)) {}

std::optional<std::vector<std::string>> Win32JobWorker::batch_arguments() {
  return read_arguments(from_batch_);
}

int Win32JobWorker::serve_tasks(const JobWork& work) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(end_with_fault_code);
  // The process ends with the last task; the threads end with it.
  static TaskQueue& queue = *new TaskQueue;  // never destroyed: the threads outlive main
  std::thread(read_tasks, from_batch_, std::ref(queue)).detach();
  if (const HANDLE batch = OpenProcess(SYNCHRONIZE, FALSE, batch_)) {
    std::thread([batch] {
      WaitForSingleObject(batch, INFINITE);
      queue.raise_stop();
    }).detach();
  } else {
    queue.raise_stop();  // the batch has gone already
  }
  fenv_t floating_point{};
  fegetenv(&floating_point);
  PipeToBatch pipe(to_batch_);
  for (;;) {
    std::string task;
    {
      std::unique_lock lock(queue.mutex);
      queue.changed.wait(lock,
                         [] { return queue.stop.load() || queue.ended || !queue.tasks.empty(); });
      if (queue.stop.load() || queue.tasks.empty()) return 0;
      task = std::move(queue.tasks.front());
      queue.tasks.pop_front();
    }
    fesetenv(&floating_point);
    try {
      work(task, pipe, queue.stop);
    } catch (...) {
      return kWorkThrew;
    }
  }
}

}  // namespace zubrik::host::win32
