// The batch against a host of its own making: the cases the real processes seldom give,
// processes the system refuses and a process whose stream breaks off.
#include <algorithm>
#include <deque>
#include <ostream>
#include <sstream>

#include <gtest/gtest.h>

#include "command_line/batch.h"
#include "command_line/job_messages.h"

namespace zubrik::command_line {
namespace {

class MemoryErrorOutput final : public host::HostErrorOutput {
 public:
  bool is_terminal() override { return false; }
  int columns() override { return 0; }
  void write(std::string_view text) override { written.append(text); }
  std::string written;
};

// Runs each job's work at once, in this process, and hands over what it sent, and its
// end, at the next wait. The start numbered `refused` is refused, and so is every start
// while `capacity` jobs run (a system out of processes or open files); a job's bytes can
// be cut short.
class InstantJobs final : public host::HostJobs {
 public:
  unsigned processor_count() override { return 2; }
  std::uint64_t steady_nanoseconds() override { return 0; }
  host::HostResult<std::uint64_t> input_length(std::string_view) override { return {0}; }
  host::HostResult<std::string> input_start(std::string_view, std::size_t) override { return {""}; }
  void catch_interruptions() override {}
  void release_interruptions() override {}
  host::Interruption interruption() override { return host::Interruption::none; }
  host::HostResult<host::JobId> start_job(const host::JobWork& work) override {
    const host::JobId id = started_++;
    if (id == refused || running_jobs() >= capacity) {
      ++refusals;
      return host::HostResult<host::JobId>::refused({8, 11});
    }
    if (refusals > 0)
      most_running_after_a_refusal = std::max(most_running_after_a_refusal, running_jobs() + 1);
    struct Pipe final : host::JobPipe {
      bool send(std::string_view bytes) override {
        sent.append(bytes);
        return true;
      }
      std::string sent;
    } pipe;
    const std::atomic<bool> stop{false};
    work(pipe, stop);
    if (id == cut_short) pipe.sent.pop_back();
    pending_.push_back({id, pipe.sent, host::JobEnd{}});
    return {id};
  }
  void stop_jobs() override {}
  std::vector<host::JobEvent> wait_for_jobs(int) override {
    std::vector<host::JobEvent> events(pending_.begin(), pending_.end());
    pending_.clear();
    return events;
  }
  std::size_t running_jobs() const override { return pending_.size(); }

  host::JobId refused = 99;
  std::size_t capacity = 99;
  host::JobId cut_short = 99;
  int refusals = 0;
  std::size_t most_running_after_a_refusal = 0;

 private:
  host::JobId started_ = 0;
  std::deque<host::JobEvent> pending_;
};

struct BatchRun {
  int status = 0;
  std::vector<std::string> lines;
};

// Files f0.txt, f1.txt, ... each converted with 10 records; `jobs` at once (0: one per
// processor, two); `shown_files` as the command line quotes them for the batch's lines.
BatchRun run_files(InstantJobs& jobs, std::size_t files, unsigned at_once = 0,
                   std::vector<std::string> shown_files = {}) {
  BatchSettings settings;
  for (std::size_t i = 0; i < files; ++i)
    settings.files.push_back("f" + std::to_string(i) + ".txt");
  settings.jobs = at_once;
  settings.shown_files = std::move(shown_files);
  const ConvertOneFile convert = [](std::size_t, ProgressSink& progress, const std::atomic<bool>&) {
    progress.records_done(5);
    FileOutcome outcome;
    outcome.result = FileResult::converted;
    outcome.records = 10;
    return outcome;
  };
  MemoryErrorOutput output;
  BatchRun run;
  run.status = run_batch(settings, convert, {jobs, output});
  std::istringstream in(output.written);
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

BatchRun run_three(InstantJobs& jobs, unsigned at_once = 0) { return run_files(jobs, 3, at_once); }

// With no other file being converted there is no process to wait for.
TEST(BatchHost, AFileTheSystemGivesNoProcessFailsAloneAndTheOthersGoOn) {
  InstantJobs jobs;
  jobs.refused = 1;
  const BatchRun run = run_three(jobs, 1);
  EXPECT_EQ(run.status, kBatchFailed);
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[0], "f1.txt: not converted: the system refused a process for it (error 11)");
  EXPECT_TRUE(run.lines[1].starts_with("zubrik01: 2 files converted, 1 failed; 20 records, "))
      << run.lines[1];
}

TEST(BatchHost, AnOutcomeCutShortByTheProcessEndIsNoOutcome) {
  InstantJobs jobs;
  jobs.cut_short = 2;
  const BatchRun run = run_three(jobs);
  EXPECT_EQ(run.status, kBatchFailed);
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[0],
            "f2.txt: the conversion's process ended without telling its outcome (exit status 0); "
            "its outputs may be incomplete");
}

// The batch's own lines name each file as the command line has quoted it for them.
TEST(BatchHost, ItsOwnLinesNameTheFilesAsShown) {
  const std::vector<std::string> shown{"f0.txt", "'f'$'\\n''1.txt'", "'f 2.txt'"};
  InstantJobs refusing;  // one at a time: with none running, a refusal fails the file
  refusing.refused = 1;
  const BatchRun refused = run_files(refusing, 3, 1, shown);
  ASSERT_EQ(refused.lines.size(), 2u);
  EXPECT_EQ(refused.lines[0],
            "'f'$'\\n''1.txt': not converted: the system refused a process for it (error 11)");

  InstantJobs cutting;
  cutting.cut_short = 2;
  const BatchRun cut = run_files(cutting, 3, 0, shown);
  ASSERT_EQ(cut.lines.size(), 2u);
  EXPECT_TRUE(cut.lines[0].starts_with("'f 2.txt': the conversion's process ended without "))
      << cut.lines[0];
}

struct RefusalCase {
  const char* name;
  std::size_t files;
  unsigned jobs;
  host::JobId refused;       // the start refused, whatever runs
  std::size_t capacity;      // every start refused while this many run
  std::size_t most_at_once;  // running at once after the refusal, at most
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& test) { return out << test.name; }

class BatchRefusal : public ::testing::TestWithParam<RefusalCase> {};

// While other files are converted, a refused process waits for one of them to end; the
// batch runs no more at once than it did then, so the system is asked no more often.
TEST_P(BatchRefusal, AProcessRefusedWhileOthersRunIsStartedWhenOneEnds) {
  const RefusalCase& test = GetParam();
  InstantJobs jobs;
  jobs.refused = test.refused;
  jobs.capacity = test.capacity;
  const BatchRun run = run_files(jobs, test.files, test.jobs);
  EXPECT_EQ(run.status, kBatchConverted);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.front(), run.lines.back()) << "a failure line: " << run.lines.front();
  EXPECT_TRUE(run.lines.back().starts_with("zubrik01: " + std::to_string(test.files) +
                                           " files converted, 0 failed; "))
      << run.lines.back();
  EXPECT_EQ(jobs.refusals, 1);
  EXPECT_EQ(jobs.most_running_after_a_refusal, test.most_at_once);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BatchRefusal,
    ::testing::Values(RefusalCase{"TheSecondStartWhileTheFirstRuns", 5, 3, 1, 99, 1},
                      RefusalCase{"NoMoreThanTwoProcessesForFourJobs", 6, 4, 99, 2, 2},
                      RefusalCase{"NoMoreThanFiveProcessesForEightJobs", 20, 8, 99, 5, 5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zubrik::command_line
