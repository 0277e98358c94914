/*
 * Runs a batch's files in child processes and turns what they send into events. start_job makes
 * two pipes, starts the worker and a reader thread; hand_task, end_tasks and stop_jobs then write
 * to the worker's input. Each reader puts the worker's bytes, and last its end, in events_ under
 * mutex_, and wait_for_jobs takes them out on the batch's side. The console's control handler
 * wakes that same wait through pointers that catch_interruptions sets. A job's handles and thread
 * are given up once wait_for_jobs has taken its end, so the batch must go on waiting until
 * running_jobs is 0.
 */
#include "host/win32/win32_jobs.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdio>

#include "host/win32/code_page.h"
#include "host/win32/job_pipes.h"
#include "host/win32/long_paths.h"
#include "host/win32/own_program.h"

namespace zubrik::host::win32 {
namespace {

constexpr DWORD kPipeBytes = 64 * 1024;
// The most one read takes, so one event carries at most 65536 bytes and a longer report comes in
// several.
constexpr std::size_t kReadPiece = 64 * 1024;
// How long the system lets a process go on after the console is closed, less a margin:
// the batch has this long to end its files through their run ends.
constexpr DWORD kClosingGrace = 4500;

// The interruptions, shared with the console's control handler (another thread).
struct Interruptions {
  std::atomic<int> first{static_cast<int>(Interruption::none)};
  std::atomic<unsigned> count{0};
  std::mutex* mutex = nullptr;
  std::condition_variable* changed = nullptr;
  HANDLE batch_ended = nullptr;  // set once the batch no longer catches them
};
// Global because the system hands the control handler nothing but the event's number.
Interruptions interruptions;

BOOL WINAPI on_console_control(DWORD event) {
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  int none = static_cast<int>(Interruption::none);
  // Only the first interruption is kept: the exchange succeeds only while the value is still none.
  // Ctrl+C followed by closing the console stays an interrupt.
  interruptions.first.compare_exchange_strong(
      none, static_cast<int>(interrupt ? Interruption::interrupt : Interruption::hang_up));
  if (interruptions.mutex != nullptr) {
    // Counted under the batch's own mutex, so that the count cannot change between the wait's test
    // and its going to sleep, which would lose the wake-up.
    std::lock_guard lock(*interruptions.mutex);
    ++interruptions.count;
    interruptions.changed->notify_all();
  }
  // The console closed or the session ending: the process is ended once this returns, so
  // the batch is given the time to end its files first.
  if (!interrupt && interruptions.batch_ended != nullptr)
    WaitForSingleObject(interruptions.batch_ended, kClosingGrace);
  // TRUE says the event is dealt with; otherwise the system's default handler would end the
  // process at Ctrl+C.
  return TRUE;
}

struct ExceptionName {
  DWORD code;
  const char* name;
};
constexpr std::array<ExceptionName, 7> kExceptionNames{{
    {0xC0000005, "access violation"},
    {0xC000001D, "illegal instruction"},
    {0xC0000094, "integer division by zero"},
    {0xC0000095, "integer overflow"},
    {0xC00000FD, "stack overflow"},
    {0xC000013A, "Ctrl+C"},
    {0xC0000409, "stack buffer overrun"},
}};

std::wstring own_program() { return own_program_path().value_or(L"zubrik01.com"); }

SystemError system_error(DWORD code) {
  return {static_cast<std::uint32_t>(code), static_cast<std::int32_t>(code)};
}

std::optional<std::wstring> path_of(std::string_view utf8) {
  const std::optional<std::wstring> wide = wide_from_utf8(utf8);
  if (!wide) return std::nullopt;
  return file_system_path(*wide);
}

// Leaves the handle null, so a second call on the same handle does nothing; end_tasks,
// wait_for_jobs and the destructor all close a job's tasks this way.
void close_handle(HANDLE& handle) {
  if (handle != nullptr) CloseHandle(handle);
  handle = nullptr;
}

}  // namespace

JobEnd job_end_of_exit_code(DWORD code) {
  JobEnd end;
  // Codes whose top four bits are 1100 count as exceptions. 0xC0000005 becomes killed with
  // "exception 0xC0000005 (access violation)", and one not in the table keeps its number alone; 70
  // stays exit status 70.
  if ((code & 0xF0000000u) != 0xC0000000u) {
    end.exit_status = static_cast<int>(code);
    return end;
  }
  end.kind = JobEnd::Kind::killed;
  char number[16];
  std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(code));
  end.signal_name = std::string("exception ") + number;
  for (const ExceptionName& known : kExceptionNames) {
    if (known.code == code) end.signal_name += std::string(" (") + known.name + ")";
  }
  return end;
}

Win32Jobs::Win32Jobs(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

Win32Jobs::~Win32Jobs() {
  release_interruptions();
  for (const std::unique_ptr<Job>& job : jobs_) {
    close_handle(job->tasks);
    // A worker still running is ended with the job object below; its reader then finds
    // the end of the stream.
    if (job->reader.joinable()) job->reader.detach();
  }
  close_handle(job_object_);
}

unsigned Win32Jobs::processor_count() {
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) {
    // Counts the processors this process may run on: a mask of 0x0F gives 4. The mask can come
    // back as 0 when the process spans processor groups, and then the system's number is taken.
    const int count = std::popcount(static_cast<std::uint64_t>(process_mask));
    if (count > 0) return static_cast<unsigned>(count);
  }
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors > 0 ? system.dwNumberOfProcessors : 1;
}

std::uint64_t Win32Jobs::steady_nanoseconds() {
  LARGE_INTEGER counter{}, frequency{};
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  const auto ticks = static_cast<std::uint64_t>(counter.QuadPart);
  const auto per_second = static_cast<std::uint64_t>(frequency.QuadPart);
  // Whole seconds and the rest are converted apart, because ticks times 1,000,000,000 would
  // overflow 64 bits after about half an hour at 10 MHz. At that rate 25,000,001 ticks give 2 s
  // plus 5,000,001 ticks, 2,500,000,100 ns.
  return ticks / per_second * 1'000'000'000u + ticks % per_second * 1'000'000'000u / per_second;
}

HostResult<std::uint64_t> Win32Jobs::input_length(std::string_view path) {
  const std::optional<std::wstring> name = path_of(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!name || !GetFileAttributesExW(name->c_str(), GetFileExInfoStandard, &data))
    return HostResult<std::uint64_t>::refused(system_error(GetLastError()));
  return {(static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

HostResult<std::string> Win32Jobs::input_start(std::string_view path, std::size_t bytes) {
  const std::optional<std::wstring> name = path_of(path);
  if (!name) return HostResult<std::string>::refused(system_error(ERROR_INVALID_NAME));
  const HANDLE file = CreateFileW(name->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return HostResult<std::string>::refused(system_error(GetLastError()));
  // Only a file on a disk is read: a pipe or a device has no start to estimate from.
  std::string start;
  if (GetFileType(file) == FILE_TYPE_DISK) {
    start.resize(bytes);
    DWORD got = 0;
    // A failed read gives an empty start, not a refusal, and a file shorter than asked gives just
    // what it has.
    if (!ReadFile(file, start.data(), static_cast<DWORD>(bytes), &got, nullptr)) got = 0;
    start.resize(got);
  }
  CloseHandle(file);
  return {std::move(start)};
}

void Win32Jobs::catch_interruptions() {
  if (catching_) return;
  catching_ = true;
  interruptions.mutex = &mutex_;
  interruptions.changed = &changed_;
  // Manual reset, first unset: once release_interruptions sets it, it stays set for a handler that
  // begins its wait later.
  interruptions.batch_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_console_control, TRUE);
}

void Win32Jobs::release_interruptions() {
  if (!catching_) return;
  catching_ = false;
  // The handler is taken off first; the event then frees one already waiting for the batch to end,
  // which would otherwise sit out its grace time.
  SetConsoleCtrlHandler(on_console_control, FALSE);
  if (interruptions.batch_ended != nullptr) SetEvent(interruptions.batch_ended);
}

Interruption Win32Jobs::interruption() {
  return static_cast<Interruption>(interruptions.first.load());
}

HostResult<JobId> Win32Jobs::start_job(const JobWork& /*work*/) {
  // One job object serves all workers and is made with the first. When it cannot be made, workers
  // are started without it.
  if (job_object_ == nullptr) {
    job_object_ = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job_object_ != nullptr)
      SetInformationJobObject(job_object_, JobObjectExtendedLimitInformation, &limits,
                              sizeof limits);
  }
  // Both pipes are made inheritable for the worker's ends only, and those are closed here
  // once the worker holds them: no other worker inherits them, so each stream ends with
  // its own worker.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE task_read = nullptr, task_write = nullptr, report_read = nullptr, report_write = nullptr;
  if (!CreatePipe(&task_read, &task_write, &inherited, kPipeBytes))
    return HostResult<JobId>::refused(system_error(GetLastError()));
  if (!CreatePipe(&report_read, &report_write, &inherited, kPipeBytes)) {
    const DWORD error = GetLastError();
    CloseHandle(task_read);
    CloseHandle(task_write);
    return HostResult<JobId>::refused(system_error(error));
  }
  // A worker holding a copy of task_write would keep its own input open, and closing the batch's
  // end could no longer end its tasks.
  SetHandleInformation(task_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(report_read, HANDLE_FLAG_INHERIT, 0);

  const std::wstring program = own_program();
  // The path is quoted because it may hold spaces. The process id lets the worker open the batch's
  // process and stop when that ends.
  std::wstring command = L"\"" + program + L"\" " + std::wstring(kWorkerMark) + L" " +
                         std::to_wstring(GetCurrentProcessId());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = task_read;
  startup.hStdOutput = report_write;
  startup.hStdError = nullptr;
  PROCESS_INFORMATION started{};
  // Started suspended, so that the worker is in the job object before it runs any code.
  const BOOL made =
      CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                     CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &started);
  // Taken before the handles are closed, since those calls may change the last error.
  const DWORD error = GetLastError();
  CloseHandle(task_read);
  CloseHandle(report_write);
  if (!made) {
    CloseHandle(task_write);
    CloseHandle(report_read);
    return HostResult<JobId>::refused(system_error(error));
  }
  if (job_object_ != nullptr) AssignProcessToJobObject(job_object_, started.hProcess);
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);

  auto job = std::make_unique<Job>();
  job->process = started.hProcess;
  job->tasks = task_write;
  // The id is the index in jobs_, from which nothing is removed, so an id stays valid after its
  // job has ended.
  const JobId id = jobs_.size();
  jobs_.push_back(std::move(job));
  jobs_[id]->reader = std::thread(
      [this, id, report_read, process = started.hProcess] { read_from(id, report_read, process); });
  // A failed write is no refusal, as the process exists by now: the job takes no tasks and its end
  // comes through the reader like any other.
  if (!write_whole(task_write, arguments_frame(arguments_))) jobs_[id]->takes_tasks = false;
  return {id};
}

void Win32Jobs::read_from(JobId id, HANDLE reports, HANDLE process) {
  std::string piece(kReadPiece, '\0');
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(reports, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr) ||
        got == 0) {
      break;
    }
    JobEvent event;
    event.job = id;
    event.bytes.assign(piece.data(), got);
    // Locked only after the blocking read, so a silent worker holds up neither the batch nor the
    // other readers.
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  CloseHandle(reports);
  // The end of the stream: every byte sent has come; the process is ending.
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) code = 1;
  JobEvent event;
  event.job = id;
  event.end = job_end_of_exit_code(code);
  std::lock_guard lock(mutex_);
  // The end is the last event of its job, behind all its bytes; wait_for_jobs relies on this when
  // it joins the thread.
  events_.push_back(std::move(event));
  changed_.notify_all();
}

bool Win32Jobs::hand_task(JobId id, std::string_view task) {
  // The worker takes a length over kLongestTask for the end of its tasks, so a longer task is
  // refused before anything is written.
  if (id >= jobs_.size() || task.size() > kLongestTask) return false;
  Job& job = *jobs_[id];
  if (job.tasks == nullptr || !job.takes_tasks) return false;
  if (!write_whole(job.tasks,
                   length_frame(static_cast<std::uint32_t>(task.size())) + std::string(task))) {
    // Part of the frame may have gone out, and a further one would be read from the wrong place.
    job.takes_tasks = false;
    return false;
  }
  return true;
}

void Win32Jobs::end_tasks(JobId id) {
  if (id >= jobs_.size()) return;
  Job& job = *jobs_[id];
  job.takes_tasks = false;
  // The worker reads the end of its stream once it has read the tasks before; what it
  // sends still comes.
  close_handle(job.tasks);
}

void Win32Jobs::stop_jobs() {
  for (JobId id = 0; id < jobs_.size(); ++id) {
    Job& job = *jobs_[id];
    if (job.ended) continue;
    // The stop frame must go before the close: the end of the stream alone lets the worker finish
    // the tasks it has already queued.
    if (job.tasks != nullptr) write_whole(job.tasks, length_frame(kStopFrame));
    end_tasks(id);
  }
}

std::vector<JobEvent> Win32Jobs::wait_for_jobs(int timeout_ms) {
  std::vector<JobEvent> taken;
  {
    std::unique_lock lock(mutex_);
    // With an interruption caught and no worker running, no event can come any more, so waiting
    // would be pointless.
    if (events_.empty() &&
        !(catching_ && interruption() != Interruption::none && running_jobs() == 0)) {
      // An interruption since the last wait ended ends this one at once, even one that
      // came before it began.
      const auto came = [&] {
        // The count, unlike the kept first interruption, tells a second Ctrl+C from the first:
        // with 1 seen and 2 counted the wait ends.
        return !events_.empty() || interruptions.count.load() != interruptions_seen_;
      };
      if (timeout_ms < 0) {
        changed_.wait(lock, came);
      } else {
        changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), came);
      }
    }
    interruptions_seen_ = interruptions.count.load();
    taken.assign(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
    events_.clear();
  }
  for (const JobEvent& event : taken) {
    if (!event.end) continue;
    Job& job = *jobs_[event.job];
    // Set here and not by the reader, so jobs_ needs no lock; a worker counts as running until its
    // end has been taken.
    job.ended = true;
    if (job.reader.joinable()) job.reader.join();
    close_handle(job.process);
    close_handle(job.tasks);
  }
  return taken;
}

std::size_t Win32Jobs::running_jobs() const {
  std::size_t running = 0;
  for (const std::unique_ptr<Job>& job : jobs_) running += job->ended ? 0 : 1;
  return running;
}

}  // namespace zubrik::host::win32
