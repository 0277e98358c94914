// The POSIX jobs: workers that run the tasks handed to them one after another in one
// process, each from the worker's own floating-point environment and signal mask, and
// take no further task once told to stop or once their batch has gone; and what they read
// of a batch's input for the progress line's estimate: the first bytes of a regular file,
// and nothing of anything else, which is opened without waiting (a FIFO's open would wait
// for a writer).
#include "host/posix/posix_jobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cfenv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace zubrik::host::posix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct StartCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  std::string start;  // what the estimate is given
};
std::ostream& operator<<(std::ostream& out, const StartCase& test) { return out << test.name; }

class InputStart : public ::testing::TestWithParam<StartCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zubrik-jobs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_P(InputStart, IsTheFirstBytesOfARegularFileAndNothingElseWithoutWaiting) {
  const fs::path input = folder_ / "input.txt";
  GetParam().make(input);
  PosixJobs jobs;
  std::future<HostResult<std::string>> start =
      std::async(std::launch::async, [&] { return jobs.input_start(input.string(), 8); });
  const bool returned = start.wait_for(30s) == std::future_status::ready;
  if (!returned) {
    // A writer, so that an open waiting for one goes on and the test can end.
    const int writer = ::open(input.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  EXPECT_TRUE(returned) << "the estimate waited for the file";
  const HostResult<std::string> got = start.get();
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.value, GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputStart,
    ::testing::Values(
        StartCase{"ARegularFile",
                  [](const fs::path& path) {
                    std::ofstream(path, std::ios::binary) << "H 1234567890\r\n";
                  },
                  "H 123456"},
        StartCase{"AFifoWithNoWriter",
                  [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, ""},
        StartCase{"AFolder", [](const fs::path& path) { fs::create_directory(path); }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// What came from one worker until its end (or until `enough` holds of the bytes, or 20 s).
struct Received {
  std::string bytes;
  std::optional<JobEnd> end;
};
Received receive(PosixJobs& jobs, JobId job,
                 const std::function<bool(const std::string&)>& enough = nullptr) {
  Received received;
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (!received.end && std::chrono::steady_clock::now() < give_up) {
    if (enough && enough(received.bytes)) break;
    for (JobEvent& event : jobs.wait_for_jobs(100)) {
      if (event.job != job) continue;
      received.bytes += event.bytes;
      if (event.end) received.end = event.end;
    }
  }
  return received;
}

bool holds(const std::string& bytes, std::string_view text) {
  return bytes.find(text) != std::string::npos;
}

class Workers : public ::testing::Test {
 protected:
  void SetUp() override { jobs_.catch_interruptions(); }
  void TearDown() override {
    jobs_.stop_jobs();
    while (jobs_.running_jobs() > 0) jobs_.wait_for_jobs(100);
    jobs_.release_interruptions();
  }
  PosixJobs jobs_;
};

// Answers each task with the task and the worker's process; "wait" waits for the stop flag
// (at most 20 s) and says so.
void answering(std::string_view task, JobPipe& to_batch, const std::atomic<bool>& stop) {
  if (task == "wait") {
    to_batch.send("waiting\n");
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!stop.load() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(1ms);
    to_batch.send(stop.load() ? "stopped\n" : "never stopped\n");
    return;
  }
  to_batch.send(std::string(task) + " in " + std::to_string(::getpid()) + "\n");
}

TEST_F(Workers, RunTheTasksHandedInOrderInOneProcessAndEndWhenTheirTasksEnd) {
  const HostResult<JobId> worker = jobs_.start_job(answering);
  ASSERT_TRUE(worker.ok);
  ASSERT_TRUE(jobs_.hand_task(worker.value, "a"));
  const Received first =
      receive(jobs_, worker.value, [](const std::string& bytes) { return holds(bytes, "\n"); });
  const std::string process = first.bytes.substr(first.bytes.find(" in ") + 4);
  EXPECT_NE(process, std::to_string(::getpid()) + "\n") << "run in the batch's own process";
  // Handed before the one before is done, each is run after it.
  for (const char* task : {"b", "c", "d"}) EXPECT_TRUE(jobs_.hand_task(worker.value, task));
  jobs_.end_tasks(worker.value);
  EXPECT_FALSE(jobs_.hand_task(worker.value, "e")) << "handed after its tasks were ended";
  const Received rest = receive(jobs_, worker.value);
  EXPECT_EQ(first.bytes + rest.bytes,
            "a in " + process + "b in " + process + "c in " + process + "d in " + process);
  ASSERT_TRUE(rest.end.has_value());
  EXPECT_EQ(rest.end->kind, JobEnd::Kind::exited);
  EXPECT_EQ(rest.end->exit_status, 0);
  EXPECT_EQ(jobs_.running_jobs(), 0u);
}

// Told to stop, a worker ends its task through the work's own end and takes none of the
// tasks handed after it.
TEST_F(Workers, ToldToStopEndTheirTaskAndTakeNoFurtherOne) {
  const HostResult<JobId> worker = jobs_.start_job(answering);
  ASSERT_TRUE(worker.ok);
  ASSERT_TRUE(jobs_.hand_task(worker.value, "wait"));
  ASSERT_TRUE(jobs_.hand_task(worker.value, "after"));
  const Received waiting = receive(
      jobs_, worker.value, [](const std::string& bytes) { return holds(bytes, "waiting\n"); });
  ASSERT_EQ(waiting.bytes, "waiting\n");
  jobs_.stop_jobs();
  const Received rest = receive(jobs_, worker.value);
  EXPECT_EQ(rest.bytes, "stopped\n");
  ASSERT_TRUE(rest.end.has_value());
  EXPECT_EQ(rest.end->kind, JobEnd::Kind::exited);
}

// A worker waiting for its next task that is told to stop (SIGTERM to it alone) ends
// without taking another.
TEST_F(Workers, StoppedWhileWaitingForATaskEndWithoutTakingOne) {
  const HostResult<JobId> worker = jobs_.start_job(answering);
  ASSERT_TRUE(worker.ok);
  ASSERT_TRUE(jobs_.hand_task(worker.value, "first"));
  const Received first =
      receive(jobs_, worker.value, [](const std::string& bytes) { return holds(bytes, "\n"); });
  const pid_t process = std::stoi(first.bytes.substr(first.bytes.find(" in ") + 4));
  ASSERT_EQ(::kill(process, SIGTERM), 0);
  jobs_.hand_task(worker.value, "after");  // refused, or left untaken: the worker has stopped
  const Received rest = receive(jobs_, worker.value);
  ASSERT_TRUE(rest.end.has_value()) << "the worker still waits";
  EXPECT_EQ(rest.end->kind, JobEnd::Kind::exited);
  EXPECT_EQ(rest.bytes, "");
}

// What one task leaves of the floating-point environment and the signal mask is not what
// the next one begins with.
TEST_F(Workers, EachTaskBeginsWithTheWorkersFloatingPointEnvironmentAndSignalMask) {
  const auto work = [](std::string_view task, JobPipe& to_batch, const std::atomic<bool>&) {
    if (task == "spoil") {
      std::fesetround(FE_UPWARD);
      std::feraiseexcept(FE_OVERFLOW | FE_INEXACT);
      sigset_t blocked;
      sigemptyset(&blocked);
      for (const int number : {SIGUSR1, SIGINT, SIGTERM}) sigaddset(&blocked, number);
      sigprocmask(SIG_BLOCK, &blocked, nullptr);
      to_batch.send("spoiled\n");
      return;
    }
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    std::string seen;
    seen += std::fegetround() == FE_TONEAREST ? "nearest" : "another rounding";
    seen += std::fetestexcept(FE_ALL_EXCEPT) == 0 ? ", no flag" : ", a flag raised";
    for (const int number : {SIGUSR1, SIGINT, SIGTERM, SIGHUP})
      if (sigismember(&mask, number)) seen += ", signal " + std::to_string(number) + " blocked";
    to_batch.send(seen + "\n");
  };
  // The worker begins with the batch's environment: no flag raised, rounding to nearest.
  std::feclearexcept(FE_ALL_EXCEPT);
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  const HostResult<JobId> worker = jobs_.start_job(work);
  ASSERT_TRUE(worker.ok);
  for (const char* task : {"look", "spoil", "look"})
    ASSERT_TRUE(jobs_.hand_task(worker.value, task));
  jobs_.end_tasks(worker.value);
  const Received received = receive(jobs_, worker.value);
  EXPECT_EQ(received.bytes, "nearest, no flag\nspoiled\nnearest, no flag\n");
}

TEST_F(Workers, AWorkerEndedByASignalIsReportedKilledByIt) {
  const auto work = [](std::string_view, JobPipe&, const std::atomic<bool>&) {
    std::raise(SIGKILL);
  };
  const HostResult<JobId> worker = jobs_.start_job(work);
  ASSERT_TRUE(worker.ok);
  ASSERT_TRUE(jobs_.hand_task(worker.value, "die"));
  const Received received = receive(jobs_, worker.value);
  ASSERT_TRUE(received.end.has_value());
  EXPECT_EQ(received.end->kind, JobEnd::Kind::killed);
  EXPECT_EQ(received.end->signal_name, "SIGKILL (Killed)");
  EXPECT_FALSE(jobs_.hand_task(worker.value, "again"));
}

// Whether a process has ended: gone, or a zombie nobody has reaped yet.
bool process_ended(pid_t process) {
  std::ifstream in("/proc/" + std::to_string(process) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return true;
  const std::size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= stat.size() ||
         stat[name_end + 2] == 'Z' || stat[name_end + 2] == 'X';
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A batch's process that ends without a word to its worker (as by SIGKILL): the worker's
// task is stopped and ends through its own end, and the task handed after it is never run.
TEST(WorkersOfABatchThatHasGone, StopTheirTaskThroughItsEndAndTakeNoFurtherOne) {
  std::string pattern = (fs::temp_directory_path() / "zubrik-workers-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  const pid_t batch = ::fork();
  ASSERT_GE(batch, 0);
  if (batch == 0) {
    PosixJobs jobs;
    jobs.catch_interruptions();
    const auto work = [&](std::string_view task, JobPipe&, const std::atomic<bool>& stop) {
      std::ofstream(folder / std::string(task)) << ::getpid() << std::flush;
      const auto give_up = std::chrono::steady_clock::now() + 20s;
      while (!stop.load() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(1ms);
      std::ofstream(folder / (std::string(task) + ".ended")) << (stop.load() ? "stopped" : "not");
    };
    const HostResult<JobId> worker = jobs.start_job(work);
    if (!worker.ok || !jobs.hand_task(worker.value, "first") ||
        !jobs.hand_task(worker.value, "second"))
      ::_exit(1);
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!fs::exists(folder / "first") && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(1ms);
    ::_exit(0);  // no handler, no word to the worker: as if killed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(batch, &status, 0), batch);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const pid_t worker = std::stoi(file_text(folder / "first"));
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (!process_ended(worker) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(process_ended(worker));
  EXPECT_EQ(file_text(folder / "first.ended"), "stopped");
  EXPECT_FALSE(fs::exists(folder / "second"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace zubrik::host::posix
