#include "host/posix/posix_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "host/posix/batch_interruptions.h"
#include "host/posix/errno_codes.h"
#include "host/posix/write_all.h"

namespace zubrik::host::posix {
namespace {

// In a job's process: raised by SIGINT, SIGTERM or SIGHUP, and by the batch's end.
std::atomic<bool> job_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set in a signal handler");

void raise_job_stop(int) { job_stop.store(true, std::memory_order_relaxed); }

// What a job's process gets when the batch's process ends, however it ends.
constexpr int kBatchGoneSignal = SIGTERM;

// A job's status when its work threw instead of returning; the batch sees an end without
// an outcome.
constexpr int kWorkThrew = 70;
constexpr std::size_t kReadPiece = 64 * 1024;

class PipeToBatch final : public JobPipe {
 public:
  explicit PipeToBatch(int descriptor) : descriptor_(descriptor) {}
  bool send(std::string_view bytes) override { return write_all(descriptor_, bytes); }

 private:
  int descriptor_;
};

SystemError last_error() { return system_error_from_errno(errno, FileRequest::open); }

std::string signal_name(int number) {
  const char* abbreviation = sigabbrev_np(number);
  const char* description = strsignal(number);
  std::string name = abbreviation != nullptr ? std::string("SIG") + abbreviation
                                             : "signal " + std::to_string(number);
  if (description != nullptr) name += std::string(" (") + description + ")";
  return name;
}

// What the job's process runs: the stop flag on the batch's interruptions and on the
// batch's end, the work, the end.
[[noreturn]] void run_job(const JobWork& work, int to_batch, pid_t batch) {
  struct sigaction action {};
  action.sa_handler = raise_job_stop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the conversion's own reads and writes go on undisturbed
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    sigaction(number, nullptr, &before);
    if (before.sa_handler != SIG_IGN) sigaction(number, &action, nullptr);  // nohup's stays
  }
  // A batch gone while the work still sends: the send fails instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  // When the batch's process ends, by any means, the work is told to stop; a batch that
  // ended before this was set has left the process to another parent already.
  prctl(PR_SET_PDEATHSIG, kBatchGoneSignal);
  if (getppid() != batch) raise_job_stop(kBatchGoneSignal);
  // The interruptions were blocked since before the process was made: one that came in
  // between is delivered now and raises the flag.
  const sigset_t signals = batch_interruption_signals();
  sigprocmask(SIG_UNBLOCK, &signals, nullptr);
  int status = 0;
  try {
    PipeToBatch pipe(to_batch);
    work(pipe, job_stop);
  } catch (...) {
    status = kWorkThrew;
  }
  // _exit: the batch's own exit handlers and buffered output are not this process's.
  ::_exit(status);
}

}  // namespace

PosixJobs::~PosixJobs() {
  for (Job& job : jobs_) {
    if (job.from_job >= 0) ::close(job.from_job);
  }
  release_interruptions();
}

unsigned PosixJobs::processor_count() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::uint64_t PosixJobs::steady_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

HostResult<std::uint64_t> PosixJobs::input_length(std::string_view path) {
  struct stat status {};
  if (::stat(std::string(path).c_str(), &status) != 0) {
    return HostResult<std::uint64_t>::refused(last_error());
  }
  return HostResult<std::uint64_t>{static_cast<std::uint64_t>(status.st_size)};
}

HostResult<std::string> PosixJobs::input_start(std::string_view path, std::size_t bytes) {
  // Without waiting: a FIFO would hold the open until a writer came. Only a regular
  // file is read; anything else has no start to estimate from.
  const int file = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (file < 0) return HostResult<std::string>::refused(last_error());
  struct stat status {};
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(file);
    return HostResult<std::string>{};
  }
  std::string start(bytes, '\0');
  std::size_t got = 0;
  while (got < bytes) {
    const ssize_t read = ::read(file, start.data() + got, bytes - got);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    got += static_cast<std::size_t>(read);
  }
  ::close(file);
  start.resize(got);
  return HostResult<std::string>{std::move(start)};
}

void PosixJobs::catch_interruptions() {
  if (catching_) return;
  catching_ = true;
  catch_batch_interruptions();
}

void PosixJobs::release_interruptions() {
  if (!catching_) return;
  catching_ = false;
  release_batch_interruptions();
}

Interruption PosixJobs::interruption() {
  switch (first_batch_interruption()) {
    case SIGINT: return Interruption::interrupt;
    case SIGTERM: return Interruption::terminate;
    case SIGHUP: return Interruption::hang_up;
    default: return Interruption::none;
  }
}

HostResult<JobId> PosixJobs::start_job(const JobWork& work) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return HostResult<JobId>::refused(last_error());
  const pid_t batch = ::getpid();
  const pid_t process = ::fork();
  if (process < 0) {
    const SystemError error = last_error();
    ::close(channel[0]);
    ::close(channel[1]);
    return HostResult<JobId>::refused(error);
  }
  if (process == 0) {
    ::close(channel[0]);
    for (const Job& other : jobs_) {
      if (other.from_job >= 0) ::close(other.from_job);
    }
    run_job(work, channel[1], batch);
  }
  ::close(channel[1]);
  jobs_.push_back(Job{process, channel[0]});
  return HostResult<JobId>{jobs_.size() - 1};
}

void PosixJobs::stop_jobs() {
  for (const Job& job : jobs_) {
    if (job.from_job >= 0) ::kill(job.process, SIGTERM);
  }
}

JobEnd PosixJobs::collect(Job& job) {
  ::close(job.from_job);
  job.from_job = -1;
  // The pipe ends as the process exits (its files are closed on the way out), so this
  // wait is over within that exit; an interruption meanwhile is taken at the next wait.
  int status = 0;
  while (::waitpid(job.process, &status, 0) < 0 && errno == EINTR) {
  }
  JobEnd end;
  if (WIFSIGNALED(status)) {
    end.kind = JobEnd::Kind::killed;
    end.signal_name = signal_name(WTERMSIG(status));
  } else {
    end.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return end;
}

std::vector<JobEvent> PosixJobs::wait_for_jobs(int timeout_ms) {
  std::vector<pollfd> waiting;
  std::vector<JobId> ids;
  for (JobId id = 0; id < jobs_.size(); ++id) {
    if (jobs_[id].from_job < 0) continue;
    waiting.push_back(pollfd{jobs_[id].from_job, POLLIN, 0});
    ids.push_back(id);
  }
  std::vector<JobEvent> events;
  if (catching_ && first_batch_interruption() != 0 && waiting.empty()) return events;
  timespec timeout{};
  timeout.tv_sec = timeout_ms / 1000;
  timeout.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1'000'000;
  // The interruptions are let in only during the wait itself.
  sigset_t during_wait;
  if (catching_) {
    during_wait = mask_letting_interruptions_in();
  } else {
    sigprocmask(SIG_SETMASK, nullptr, &during_wait);
  }
  const int ready =
      ppoll(waiting.data(), waiting.size(), timeout_ms < 0 ? nullptr : &timeout, &during_wait);
  if (ready <= 0) return events;
  std::string piece;
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (waiting[i].revents == 0) continue;
    Job& job = jobs_[ids[i]];
    JobEvent event;
    event.job = ids[i];
    piece.resize(kReadPiece);
    ssize_t got;
    do {
      got = ::read(job.from_job, piece.data(), piece.size());
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
      event.bytes.assign(piece.data(), static_cast<std::size_t>(got));
    } else {
      event.end = collect(job);  // the end of the pipe: every byte sent has come
    }
    events.push_back(std::move(event));
  }
  return events;
}

std::size_t PosixJobs::running_jobs() const {
  std::size_t running = 0;
  for (const Job& job : jobs_) running += job.from_job >= 0 ? 1 : 0;
  return running;
}

}  // namespace zubrik::host::posix
