// The batch with the POSIX jobs: its files in worker processes, with stand-in conversions
// that fail, crash, take their time or wait for the stop flag, and standard error kept in
// memory.
#include "command_line/batch.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "host/posix/posix_jobs.h"

namespace zubrik::command_line {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class MemoryErrorOutput final : public host::HostErrorOutput {
 public:
  explicit MemoryErrorOutput(bool terminal) : terminal_(terminal) {}
  bool is_terminal() override { return terminal_; }
  int columns() override { return terminal_ ? 100 : 0; }
  void write(std::string_view text) override { written.append(text); }
  std::string written;

 private:
  bool terminal_;
};

// Binary mode keeps the final 0x1A and the line ends as written. A file that does not exist reads
// as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a text, line ends removed.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What a stand-in conversion does with its file.
enum class Act {
  convert,
  fail,
  crash,
  exit_silently,
  wait_for_stop,
  interrupt_batch,
  terminate_batch,
  hang_up_batch,
  hang_up_batch_then_convert
};

// For the acts that wait for the stop flag, `takes` does not set the duration; it moves back the
// limit after which they give up.
struct StandIn {
  Act act = Act::convert;
  std::chrono::milliseconds takes{0};
};

// A folder of its own per test, with one output per file: "begun" when the conversion
// starts, its steady-clock start and end, and the byte 0x1A when it ends through its end.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zubrik-batch-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so `pattern` holds the real folder name
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // A failed test leaves its folder and the outputs in it behind.
    if (!HasFailure()) fs::remove_all(folder_);
  }

  fs::path output(std::size_t index) const {
    return folder_ / ("file" + std::to_string(index) + ".out");
  }

  // Every conversion's file and process, one line each as it begins: "INDEX PID".
  fs::path conversions_log() const { return folder_ / "conversions.log"; }

  struct Conversion {
    std::size_t file = 0;
    long process = 0;
  };
  std::vector<Conversion> conversions() const {
    std::vector<Conversion> found;
    std::istringstream in(read_file(conversions_log()));
    for (Conversion conversion; in >> conversion.file >> conversion.process;)
      found.push_back(conversion);
    return found;
  }

  // Until every file before `index` has begun (bounded): a signal to the batch then comes
  // while each of them is under way.
  void wait_for_earlier_files(std::size_t index) const {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    for (std::size_t earlier = 0; earlier < index; ++earlier) {
      while (read_file(output(earlier)).find("begun") == std::string::npos &&
             std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(1ms);
      }
    }
  }

  // Spans written by different processes are compared with each other. That works because the
  // steady clock is shared by the processes of one system, unlike a count started in each process.
  static long long now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // Runs the files' stand-ins as a batch; gives the exit status.
  int run(const std::vector<StandIn>& files, unsigned jobs, MemoryErrorOutput& error_output,
          bool quiet = false) {
    BatchSettings settings;
    for (std::size_t i = 0; i < files.size(); ++i)
      settings.files.push_back("file" + std::to_string(i) + ".txt");
    settings.jobs = jobs;
    settings.quiet = quiet;
    // The references captured here stay valid because run_batch returns before `files` and the
    // settings go out of scope.
    const ConvertOneFile convert = [&](std::size_t index, ProgressSink& progress,
                                       const std::atomic<bool>& stop) {
      return stand_in(index, files[index], progress, stop);
    };
    host::posix::PosixJobs host_jobs;
    return run_batch(settings, convert, BatchHost{host_jobs, error_output});
  }

  // Runs in the file's own process.
  FileOutcome stand_in(std::size_t index, const StandIn& what, ProgressSink& progress,
                       const std::atomic<bool>& stop) const {
    const std::string logged = std::to_string(index) + " " + std::to_string(::getpid()) + "\n";
    const int log = ::open(conversions_log().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) {
      if (::write(log, logged.data(), logged.size()) < 0) std::abort();
      ::close(log);
    }
    std::ofstream out(output(index), std::ios::binary);
    out << "begun " << now_us() << "\n" << std::flush;
    FileOutcome outcome;
    outcome.records = 10;
    outcome.cells = 1000;
    outcome.bytes_written = 100;
    const auto until = std::chrono::steady_clock::now() + what.takes;
    switch (what.act) {
      case Act::crash:
        // As a fault ends a process: by the signal's own action (not a sanitizer's report).
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
        break;
      case Act::exit_silently: ::_exit(3);
      case Act::interrupt_batch:
        wait_for_earlier_files(index);
        ::kill(::getppid(), SIGINT);
        break;
      case Act::terminate_batch:
        wait_for_earlier_files(index);
        ::kill(::getppid(), SIGTERM);
        break;
      case Act::hang_up_batch:
      case Act::hang_up_batch_then_convert:
        wait_for_earlier_files(index);
        ::kill(::getppid(), SIGHUP);
        break;
      default: break;
    }
    const bool waits = what.act == Act::wait_for_stop || what.act == Act::interrupt_batch ||
                       what.act == Act::terminate_batch || what.act == Act::hang_up_batch;
    std::uint64_t records = 0;
    while (waits ? !stop.load() : std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(5ms);
      progress.records_done(++records);
      if (waits && std::chrono::steady_clock::now() > until + 10s) break;  // never hang a test
    }
    out << "ended " << now_us() << "\n" << '\x1a' << std::flush;
    if (waits) {
      outcome.result = FileResult::failed;
      outcome.failure_line = "file" + std::to_string(index) + ".txt: stopped";
    } else if (what.act == Act::fail) {
      outcome.result = FileResult::failed;
      outcome.failure_line = "file" + std::to_string(index) + ".txt: failed\n";
    } else {
      outcome.result = FileResult::converted;
    }
    return outcome;
  }

  struct Span {
    long long begun = 0;
    long long ended = 0;
  };
  // Reads the words and times in the order they were written. Where the conversion never got to
  // its end, `ended` stays 0.
  Span span_of(std::size_t index) const {
    Span span;
    std::istringstream in(read_file(output(index)));
    std::string word;
    in >> word >> span.begun >> word >> span.ended;
    return span;
  }

  // Failure lines only: the summary line left out.
  static std::vector<std::string> failure_lines(const std::string& error_text) {
    std::vector<std::string> lines = lines_of(error_text);
    // The summary is known by " converted, " with its comma. A failure line saying "not
    // converted:" has a colon there and is kept.
    if (!lines.empty() && lines.back().find(" converted, ") != std::string::npos) lines.pop_back();
    return lines;
  }

  fs::path folder_;
};

// With three jobs, file0 holds one for 400 ms while the other two work through the remaining
// files, so file2 and file4 fail first.
TEST_F(BatchTest, FailureLinesComeInTheOrderOfTheArgumentsThoughLaterFilesEndFirst) {
  MemoryErrorOutput error_output(false);
  const int status = run({{Act::fail, 400ms},
                          {Act::convert, 0ms},
                          {Act::fail, 0ms},
                          {Act::convert, 200ms},
                          {Act::fail, 0ms}},
                         3, error_output);
  EXPECT_EQ(status, kBatchFailed);
  EXPECT_EQ(
      failure_lines(error_output.written),
      (std::vector<std::string>{"file0.txt: failed", "file2.txt: failed", "file4.txt: failed"}));
  // The later failures were done well before the first one: their lines were held back.
  EXPECT_LT(span_of(2).ended, span_of(0).ended);
  EXPECT_LT(span_of(4).ended, span_of(0).ended);
  // The duration varies, so the tail of the actual line from position 76 on is put into the
  // expected one; what is compared is the 76 characters before it. Five files of 10 records, 1000
  // cells and 100 bytes make 50, 5000 and 500, failed files included.
  EXPECT_EQ(lines_of(error_output.written).back(),
            "zubrik01: 2 files converted, 3 failed; 50 records, 5000 cells, 500 bytes in " +
                lines_of(error_output.written).back().substr(76));
}

TEST_F(BatchTest, EveryFileConvertedGivesStatusZeroAndOnlyTheSummary) {
  MemoryErrorOutput error_output(false);
  // A job count of 0 is accepted, and both files are still converted.
  EXPECT_EQ(run({{Act::convert, 0ms}, {Act::convert, 50ms}}, 0, error_output), kBatchConverted);
  EXPECT_EQ(failure_lines(error_output.written), std::vector<std::string>{});
  EXPECT_EQ(lines_of(error_output.written).size(), 1u) << error_output.written;
}

TEST_F(BatchTest, AProcessThatDiesOrSaysNothingIsAFailedFileAndTheOthersAreUntouched) {
  MemoryErrorOutput error_output(false);
  // Four jobs for four files let the crash and the silent exit happen while both conversions are
  // under way.
  const int status = run(
      {{Act::convert, 100ms}, {Act::crash, 0ms}, {Act::exit_silently, 0ms}, {Act::convert, 100ms}},
      4, error_output);
  EXPECT_EQ(status, kBatchFailed);
  const std::vector<std::string> lines = failure_lines(error_output.written);
  ASSERT_EQ(lines.size(), 2u) << error_output.written;
  EXPECT_EQ(lines[0],
            "file1.txt: the conversion's process was ended by SIGSEGV (Segmentation "
            "fault); its outputs may be incomplete");
  EXPECT_EQ(lines[1],
            "file2.txt: the conversion's process ended without telling its outcome "
            "(exit status 3); its outputs may be incomplete");
  for (const std::size_t converted : {0u, 3u}) {
    const std::string bytes = read_file(output(converted));
    EXPECT_EQ(bytes.back(), '\x1a') << "file " << converted;
  }
  // The crash comes after "begun" is flushed and before "ended" is written.
  EXPECT_EQ(read_file(output(1)).find("ended"), std::string::npos);
}

TEST_F(BatchTest, NoMoreThanJobsFilesAreConvertedAtOnce) {
  for (const unsigned jobs : {1u, 2u, 3u}) {
    SCOPED_TRACE(jobs);
    MemoryErrorOutput error_output(false);
    // Seven files exceed each of the job counts tried, so the limit has to hold some of them back.
    const std::vector<StandIn> files(7, StandIn{Act::convert, 60ms});
    ASSERT_EQ(run(files, jobs, error_output), kBatchConverted) << error_output.written;
    // The most conversions running at one moment: count at each start those under way.
    std::vector<Span> spans;
    for (std::size_t i = 0; i < files.size(); ++i) spans.push_back(span_of(i));
    std::size_t most = 0;
    // The number under way rises only at a start, so looking at the starts finds the peak. Each
    // span counts itself, and an end equal to a start does not overlap: for 0-60, 1-61 and 60-120
    // the start at 60 gives 2.
    for (const Span& at : spans) {
      const auto running = std::count_if(spans.begin(), spans.end(), [&](const Span& other) {
        return other.begun <= at.begun && at.begun < other.ended;
      });
      most = std::max(most, static_cast<std::size_t>(running));
    }
    // Equality also fails a batch that leaves a permitted job unused.
    EXPECT_EQ(most, jobs);
  }
}

struct SignalCase {
  const char* name;
  Act act;
  int status;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the bytes
// of the struct.
std::ostream& operator<<(std::ostream& out, const SignalCase& test) { return out << test.name; }

class BatchSignal : public BatchTest, public ::testing::WithParamInterface<SignalCase> {};

// The first two files hold both jobs until the stop flag is set, so files 2 to 4 cannot have begun
// when the signal arrives.
TEST_P(BatchSignal, StartedFilesEndThroughTheirEndAndTheOthersAreNotConverted) {
  MemoryErrorOutput error_output(false);
  // Two run at once; the second tells the batch (only the batch's process) to stop.
  const int status = run({{Act::wait_for_stop, 0ms},
                          {GetParam().act, 0ms},
                          {Act::convert, 0ms},
                          {Act::convert, 0ms},
                          {Act::convert, 0ms}},
                         2, error_output);
  EXPECT_EQ(status, GetParam().status);
  for (const std::size_t started : {0u, 1u}) {
    const std::string bytes = read_file(output(started));
    EXPECT_NE(bytes.find("ended"), std::string::npos) << "file " << started;
    EXPECT_EQ(bytes.back(), '\x1a') << "file " << started;
  }
  // Stopped and unstarted files share one sequence in argument order, whichever of the first two
  // ended first.
  std::vector<std::string> lines{"file0.txt: stopped", "file1.txt: stopped"};
  for (const std::size_t unstarted : {2u, 3u, 4u}) {
    EXPECT_FALSE(fs::exists(output(unstarted)));
    lines.push_back("file" + std::to_string(unstarted) +
                    ".txt: not converted: the batch was interrupted before this file");
  }
  EXPECT_EQ(failure_lines(error_output.written), lines);
  EXPECT_NE(
      lines_of(error_output.written).back().find(" 0 files converted, 2 failed, 3 not converted;"),
      std::string::npos)
      << error_output.written;
}

INSTANTIATE_TEST_SUITE_P(
    Interruptions, BatchSignal,
    ::testing::Values(SignalCase{"SIGINT", Act::interrupt_batch, kBatchInterrupted},
                      SignalCase{"SIGTERM", Act::terminate_batch, kBatchTerminated},
                      SignalCase{"SIGHUP", Act::hang_up_batch, kBatchHungUp}),
    [](const auto& info) { return std::string(info.param.name); });

// More files than jobs: each file is converted once, in one of `jobs` worker processes
// (none the batch's own), and the failure lines come in the order the files were named.
TEST_F(BatchTest, MoreFilesThanJobsAreEachConvertedOnceByNoMoreWorkersThanJobs) {
  std::vector<StandIn> files(12, StandIn{Act::convert, 10ms});
  files[1] = {Act::fail, 60ms};
  files[5] = {Act::fail, 0ms};
  files[10] = {Act::fail, 30ms};
  MemoryErrorOutput error_output(false);
  EXPECT_EQ(run(files, 3, error_output), kBatchFailed);
  EXPECT_EQ(
      failure_lines(error_output.written),
      (std::vector<std::string>{"file1.txt: failed", "file5.txt: failed", "file10.txt: failed"}));
  std::vector<std::size_t> converted;
  std::set<long> processes;
  for (const Conversion& conversion : conversions()) {
    converted.push_back(conversion.file);
    processes.insert(conversion.process);
  }
  std::sort(converted.begin(), converted.end());
  std::vector<std::size_t> each_once(files.size());
  std::iota(each_once.begin(), each_once.end(), 0);
  EXPECT_EQ(converted, each_once);
  EXPECT_EQ(processes.size(), 3u);
  EXPECT_FALSE(processes.contains(::getpid()));
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(read_file(output(i)).back(), '\x1a') << i;
  EXPECT_NE(
      lines_of(error_output.written).back().find(" 9 files converted, 3 failed; 120 records, "),
      std::string::npos)
      << error_output.written;
}

// A worker that dies in the middle of a file fails that file alone: the files it would
// have taken go to the other worker and to one started in its place.
TEST_F(BatchTest, AWorkerThatDiesFailsItsFileAloneAndTheRestAreConverted) {
  std::vector<StandIn> files(8, StandIn{Act::convert, 10ms});
  files[2] = {Act::crash, 0ms};
  MemoryErrorOutput error_output(false);
  EXPECT_EQ(run(files, 2, error_output), kBatchFailed);
  EXPECT_EQ(failure_lines(error_output.written),
            std::vector<std::string>{"file2.txt: the conversion's process was ended by SIGSEGV "
                                     "(Segmentation fault); its outputs may be incomplete"});
  std::map<std::size_t, int> times_converted;
  std::set<long> processes;
  for (const Conversion& conversion : conversions()) {
    ++times_converted[conversion.file];
    processes.insert(conversion.process);
  }
  EXPECT_EQ(times_converted.size(), files.size());
  for (const auto& [file, times] : times_converted) EXPECT_EQ(times, 1) << file;
  EXPECT_EQ(processes.size(), 3u);  // two, and one in place of the one that died
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i == 2) continue;
    EXPECT_EQ(read_file(output(i)).back(), '\x1a') << i;
  }
  EXPECT_EQ(read_file(output(2)).find("ended"), std::string::npos);
}

// A stop after the workers have converted several files each: the files under way end
// through their end, those converted stay converted, the rest are not begun.
TEST_F(BatchTest, AStopMidBatchEndsTheFilesUnderWayAndReportsTheRest) {
  std::vector<StandIn> files(10, StandIn{Act::convert, 10ms});
  files[4] = {Act::wait_for_stop, 0ms};
  files[5] = {Act::interrupt_batch, 0ms};
  MemoryErrorOutput error_output(false);
  EXPECT_EQ(run(files, 2, error_output), kBatchInterrupted);
  std::vector<std::string> lines{"file4.txt: stopped", "file5.txt: stopped"};
  for (std::size_t i = 6; i < files.size(); ++i) {
    lines.push_back("file" + std::to_string(i) +
                    ".txt: not converted: the batch was interrupted before this file");
    EXPECT_FALSE(fs::exists(output(i))) << i;
  }
  EXPECT_EQ(failure_lines(error_output.written), lines);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(read_file(output(i)).back(), '\x1a') << i;
  EXPECT_NE(
      lines_of(error_output.written).back().find(" 4 files converted, 2 failed, 4 not converted; "),
      std::string::npos)
      << error_output.written;
}

TEST_F(BatchTest, TheSignalsAreTheProgramsOwnAgainAfterTheBatch) {
  struct sigaction before {};
  // A null new action makes sigaction report the current one without changing it; the null set for
  // sigprocmask below does the same for the signal mask.
  sigaction(SIGINT, nullptr, &before);
  MemoryErrorOutput error_output(false);
  run({{Act::convert, 0ms}}, 1, error_output);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  sigset_t blocked;
  sigprocmask(SIG_SETMASK, nullptr, &blocked);
  EXPECT_FALSE(sigismember(&blocked, SIGINT));
  EXPECT_FALSE(sigismember(&blocked, SIGTERM));
}

// Under nohup the hangup stays ignored: the batch goes on to its end.
TEST_F(BatchTest, AHangupIgnoredWhenTheBatchBeganStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  sigaction(SIGHUP, &ignore, &before);
  MemoryErrorOutput error_output(false);
  const int status =
      run({{Act::hang_up_batch_then_convert, 50ms}, {Act::convert, 50ms}}, 1, error_output);
  struct sigaction after {};
  sigaction(SIGHUP, nullptr, &after);
  sigaction(SIGHUP, &before, nullptr);
  EXPECT_EQ(status, kBatchConverted) << error_output.written;
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  for (const std::size_t file : {0u, 1u}) EXPECT_EQ(read_file(output(file)).back(), '\x1a');
}

TEST_F(BatchTest, OnATerminalTheProgressLineIsRedrawnInPlaceAndClearedBeforeTheSummary) {
  MemoryErrorOutput error_output(true);
  // file0 fails at 400 ms while file1 runs until 900 ms, so its failure line falls between two
  // draws of the progress line.
  ASSERT_EQ(run({{Act::fail, 400ms}, {Act::convert, 900ms}}, 2, error_output), kBatchFailed);
  const std::string& text = error_output.written;
  // Drawn several times, each from the line's start and erasing what a longer one left.
  std::size_t draws = 0;
  // Stepping one past each match keeps the search from finding the same draw again.
  for (std::size_t at = 0; (at = text.find("\rzubrik01: ", at)) != std::string::npos; ++at) ++draws;
  EXPECT_GE(draws, 2u) << text;
  EXPECT_NE(text.find("/2 files, "), std::string::npos);
  EXPECT_NE(text.find(" records/s, "), std::string::npos);
  // The failure line, which comes after the first draw, on a line cleared for it, then
  // the progress line drawn again.
  EXPECT_NE(text.find("\r\x1b[Kfile0.txt: failed\n\rzubrik01: 1/2 files"), std::string::npos)
      << text;
  // Cleared before the summary, which is the last thing written.
  const std::size_t summary = text.rfind("\r\x1b[Kzubrik01: 1 file converted, 1 failed;");
  ASSERT_NE(summary, std::string::npos) << text;
  // The first line end after the summary's start is the last byte of the text, so nothing follows
  // the summary.
  EXPECT_EQ(text.find('\n', summary), text.size() - 1);
}

TEST_F(BatchTest, NoProgressLineWhenStandardErrorIsNoTerminalAndNothingButFailuresWhenQuiet) {
  MemoryErrorOutput not_terminal(false);
  run({{Act::convert, 600ms}}, 1, not_terminal);
  EXPECT_EQ(not_terminal.written.find('\r'), std::string::npos) << not_terminal.written;
  EXPECT_EQ(lines_of(not_terminal.written).size(), 1u) << not_terminal.written;

  MemoryErrorOutput quiet_terminal(true);
  run({{Act::convert, 600ms}, {Act::fail, 0ms}}, 2, quiet_terminal, /*quiet=*/true);
  // Exact equality rules out both the progress line and the summary, although this output is a
  // terminal.
  EXPECT_EQ(quiet_terminal.written, "file1.txt: failed\n");
}

}  // namespace
}  // namespace zubrik::command_line
