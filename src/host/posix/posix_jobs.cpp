#include "host/posix/posix_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cfenv>
#include <csignal>
#include <cstring>
#include <ctime>

#include "host/posix/batch_interruptions.h"
#include "host/posix/errno_codes.h"
#include "host/posix/write_all.h"

namespace zubrik::host::posix {
namespace {

// In a worker's process: raised by SIGINT, SIGTERM or SIGHUP, and by the batch's end.
std::atomic<bool> job_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set in a signal handler");

void raise_job_stop(int) { job_stop.store(true, std::memory_order_relaxed); }

// What a worker's process gets when the batch's process ends, however it ends.
constexpr int kBatchGoneSignal = SIGTERM;

// A worker's status when its work threw instead of returning; the batch sees an end
// without an outcome.
constexpr int kWorkThrew = 70;
constexpr std::size_t kReadPiece = 64 * 1024;
// A task's frame on the socket: its length in 4 bytes, little-endian, then its bytes.
constexpr std::size_t kTaskLengthBytes = 4;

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

// Reads exactly `size` bytes; false at the end of the stream (or a refused read) before.
bool read_whole(int descriptor, char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::read(descriptor, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// The worker's next task. The interruptions are blocked except during the wait itself,
// which they end: a worker told to stop while it waits takes no further task. False when
// it is told to stop, or the batch has ended its tasks or gone (the end of the stream).
bool next_task(int channel, const sigset_t& waiting_mask, std::string& task) {
  pollfd ready{channel, POLLIN, 0};
  for (;;) {
    if (job_stop.load(std::memory_order_relaxed)) return false;
    const int got = ppoll(&ready, 1, nullptr, &waiting_mask);
    if (got > 0) break;
    if (got < 0 && errno != EINTR) return false;
  }
  char length_bytes[kTaskLengthBytes];
  if (!read_whole(channel, length_bytes, sizeof length_bytes)) return false;
  std::size_t length = 0;
  for (std::size_t i = kTaskLengthBytes; i-- > 0;)
    length = (length << 8) | static_cast<unsigned char>(length_bytes[i]);
  if (length > kLongestTask) return false;
  task.resize(length);
  return read_whole(channel, task.data(), length);
}

// What the worker's process runs: the stop flag on the batch's interruptions and on the
// batch's end, then each task handed, each from the floating-point environment and the
// signal mask the worker began with, until the tasks end or a stop comes.
[[noreturn]] void run_worker(const JobWork& work, int channel, pid_t batch) {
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
  // The interruptions were blocked since before the process was made (while the batch
  // catches them): one that came in between is delivered once they are let in, and
  // raises the flag.
  const sigset_t interruptions = batch_interruption_signals();
  sigset_t working;
  sigprocmask(SIG_BLOCK, &interruptions, &working);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&working, number);
  // When the batch's process ends, by any means, the work is told to stop; a batch that
  // ended before this was set has left the process to another parent already.
  prctl(PR_SET_PDEATHSIG, kBatchGoneSignal);
  if (getppid() != batch) raise_job_stop(kBatchGoneSignal);
  fenv_t floating_point{};
  fegetenv(&floating_point);
  PipeToBatch pipe(channel);
  std::string task;
  while (next_task(channel, working, task)) {
    // Let in before the work begins: a stop that came while the task was read leaves it
    // untaken.
    sigprocmask(SIG_SETMASK, &working, nullptr);
    if (job_stop.load(std::memory_order_relaxed)) break;
    fesetenv(&floating_point);
    try {
      work(task, pipe, job_stop);
    } catch (...) {
      ::_exit(kWorkThrew);
    }
    sigprocmask(SIG_BLOCK, &interruptions, nullptr);
  }
  // _exit: the batch's own exit handlers and buffered output are not this process's.
  ::_exit(0);
}

}  // namespace

PosixJobs::~PosixJobs() {
  for (Job& job : jobs_) {
    if (job.channel >= 0) ::close(job.channel);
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
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
    return HostResult<JobId>::refused(last_error());
  const pid_t batch = ::getpid();
  const pid_t process = ::fork();
  if (process < 0) {
    const SystemError error = last_error();
    ::close(channel[0]);
    ::close(channel[1]);
    return HostResult<JobId>::refused(error);
  }
  if (process == 0) {
    // Only the batch holds the other workers' ends, so that each finds the end of its
    // stream once the batch has gone.
    ::close(channel[0]);
    for (const Job& other : jobs_) {
      if (other.channel >= 0) ::close(other.channel);
    }
    run_worker(work, channel[1], batch);
  }
  ::close(channel[1]);
  jobs_.push_back(Job{process, channel[0]});
  return HostResult<JobId>{jobs_.size() - 1};
}

bool PosixJobs::hand_task(JobId id, std::string_view task) {
  if (id >= jobs_.size() || task.size() > kLongestTask) return false;
  Job& job = jobs_[id];
  if (job.channel < 0 || !job.takes_tasks) return false;
  std::string frame;
  for (std::size_t i = 0; i < kTaskLengthBytes; ++i)
    frame += static_cast<char>((task.size() >> (8 * i)) & 0xFF);
  frame += task;
  // A worker that has gone refuses it (EPIPE), without a SIGPIPE to the batch.
  std::string_view rest = frame;
  while (!rest.empty()) {
    const ssize_t sent = ::send(job.channel, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      job.takes_tasks = false;
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

void PosixJobs::end_tasks(JobId id) {
  if (id >= jobs_.size()) return;
  Job& job = jobs_[id];
  if (job.channel < 0 || !job.takes_tasks) return;
  job.takes_tasks = false;
  // The worker reads the end of its stream once it has read the tasks before; what it
  // sends still comes.
  ::shutdown(job.channel, SHUT_WR);
}

void PosixJobs::stop_jobs() {
  for (JobId id = 0; id < jobs_.size(); ++id) {
    if (jobs_[id].channel < 0) continue;
    ::kill(jobs_[id].process, SIGTERM);
    end_tasks(id);
  }
}

JobEnd PosixJobs::collect(Job& job) {
  ::close(job.channel);
  job.channel = -1;
  // The stream ends as the process exits (its files are closed on the way out), so this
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
    if (jobs_[id].channel < 0) continue;
    waiting.push_back(pollfd{jobs_[id].channel, POLLIN, 0});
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
  piece_.resize(kReadPiece);
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (waiting[i].revents == 0) continue;
    Job& job = jobs_[ids[i]];
    JobEvent event;
    event.job = ids[i];
    ssize_t got;
    do {
      got = ::read(job.channel, piece_.data(), piece_.size());
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
      event.bytes.assign(piece_.data(), static_cast<std::size_t>(got));
    } else {
      event.end = collect(job);  // the end of the stream: every byte sent has come
    }
    events.push_back(std::move(event));
  }
  return events;
}

std::size_t PosixJobs::running_jobs() const {
  std::size_t running = 0;
  for (const Job& job : jobs_) running += job.channel >= 0 ? 1 : 0;
  return running;
}

}  // namespace zubrik::host::posix
