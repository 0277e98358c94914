// The batch against a host of its own making: the cases the real processes seldom give,
// processes the system refuses and a process whose stream breaks off.
#include <algorithm>
#include <deque>
#include <map>
#include <numeric>
#include <ostream>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "command_line/batch.h"
#include "command_line/job_messages.h"

namespace zubrik::command_line {
namespace {

// Reports no terminal, so the collected text holds failure lines and the summary without progress
// lines between them.
class MemoryErrorOutput final : public host::HostErrorOutput {
 public:
  bool is_terminal() override { return false; }
  int columns() override { return 0; }
  void write(std::string_view text) override { written.append(text); }
  std::string written;
};

// Runs each task's work at once, in this process, as it is handed, and hands over what it
// sent, and a worker's end, at the next wait. The start numbered `refused` is refused,
// and so is every start while `capacity` workers run (a system out of processes or open
// files). Tasks are numbered as handed, over all workers: a worker ends after
// `tasks_per_worker` tasks (1: a process per file); the task numbered `cut_short` has its
// bytes cut short and its worker ends there; at `killed` the worker begins the file and
// is ended by SIGSEGV; at `ends_before` (or every task, `every_worker_ends_before`) the
// worker ends before taking its task; at `garbled` it sends what is none of the batch's
// messages; at `interrupted` an interruption comes and the worker, told to stop, ends
// before taking the task.
class InstantJobs final : public host::HostJobs {
 public:
  static constexpr std::size_t kNever = 9999;

  unsigned processor_count() override { return 2; }
  std::uint64_t steady_nanoseconds() override { return 0; }
  host::HostResult<std::uint64_t> input_length(std::string_view) override { return {0}; }
  host::HostResult<std::string> input_start(std::string_view, std::size_t) override { return {""}; }
  void catch_interruptions() override {}
  void release_interruptions() override {}
  host::Interruption interruption() override { return interruption_; }
  host::HostResult<host::JobId> start_job(const host::JobWork& work) override {
    const host::JobId id = starts++;
    if (id == refused || running_ >= capacity) {
      ++refusals;
      return host::HostResult<host::JobId>::refused({8, 11});
    }
    workers_[id] = Worker{work};
    ++running_;
    note_running();
    return {id};
  }
  bool hand_task(host::JobId id, std::string_view task) override {
    Worker& worker = workers_.at(id);
    if (!worker.takes_tasks) return false;
    const std::size_t number = handed.size();
    const std::uint64_t index = decode_file_task(task).value_or(kNever);
    handed.push_back(index);
    note_running();
    if (number == interrupted) interruption_ = host::Interruption::interrupt;
    if (number == ends_before || number == interrupted || every_worker_ends_before) {
      end(id, host::JobEnd{});
      return true;
    }
    if (number == killed) {
      pending_.push_back({id, encode_file_taken(index) + encode_records_done(3), std::nullopt});
      host::JobEnd end_by_signal;
      end_by_signal.kind = host::JobEnd::Kind::killed;
      end_by_signal.signal_name = "SIGSEGV (Segmentation fault)";
      end(id, end_by_signal);
      return true;
    }
    if (number == garbled) {
      pending_.push_back(
          {id, encode_file_taken(index) + std::string("X\x01\0\0\0?", 6), std::nullopt});
      return true;
    }
    struct Pipe final : host::JobPipe {
      bool send(std::string_view bytes) override {
        sent.append(bytes);
        return true;
      }
      std::string sent;
    } pipe;
    const std::atomic<bool> stop{false};
    worker.work(task, pipe, stop);
    if (number == cut_short) pipe.sent.pop_back();
    pending_.push_back({id, pipe.sent, std::nullopt});
    if (number == cut_short || ++worker.tasks_done == tasks_per_worker) end(id, host::JobEnd{});
    return true;
  }
  void end_tasks(host::JobId id) override {
    if (!workers_.at(id).takes_tasks) return;
    ++tasks_ended;
    end(id, host::JobEnd{});
  }
  void stop_jobs() override {
    for (auto& [id, worker] : workers_) {
      if (worker.takes_tasks) end(id, host::JobEnd{});
    }
  }
  std::vector<host::JobEvent> wait_for_jobs(int) override {
    std::vector<host::JobEvent> events(pending_.begin(), pending_.end());
    pending_.clear();
    for (const host::JobEvent& event : events) running_ -= event.end ? 1 : 0;
    return events;
  }
  std::size_t running_jobs() const override { return running_; }

  host::JobId refused = kNever;
  std::size_t capacity = kNever;
  std::size_t tasks_per_worker = kNever;
  std::size_t cut_short = kNever;
  std::size_t killed = kNever;
  std::size_t ends_before = kNever;
  bool every_worker_ends_before = false;
  std::size_t garbled = kNever;
  std::size_t interrupted = kNever;

  host::JobId starts = 0;
  int refusals = 0;
  int tasks_ended = 0;                // by end_tasks: no file left for the worker
  std::vector<std::uint64_t> handed;  // the file of each task, in the order handed
  std::size_t most_running_after_a_refusal = 0;

 private:
  struct Worker {
    host::JobWork work;
    std::size_t tasks_done = 0;
    bool takes_tasks = true;
  };

  // A worker ends: it takes no more tasks, and its end comes after what it sent.
  void end(host::JobId id, const host::JobEnd& how) {
    workers_.at(id).takes_tasks = false;
    pending_.push_back({id, "", how});
  }

  void note_running() {
    if (refusals > 0)
      most_running_after_a_refusal = std::max(most_running_after_a_refusal, running_);
  }

  std::map<host::JobId, Worker> workers_;
  std::size_t running_ = 0;
  std::deque<host::JobEvent> pending_;
  host::Interruption interruption_ = host::Interruption::none;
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

// With no other file being converted there is no process to wait for: a worker that
// ends after its file leaves the next file needing a new one.
TEST(BatchHost, AFileTheSystemGivesNoProcessFailsAloneAndTheOthersGoOn) {
  InstantJobs jobs;
  jobs.refused = 1;
  jobs.tasks_per_worker = 1;
  const BatchRun run = run_three(jobs, 1);
  EXPECT_EQ(run.status, kBatchFailed);
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[0], "f1.txt: not converted: the system refused a process for it (error 11)");
  EXPECT_TRUE(run.lines[1].starts_with("zubrik01: 2 files converted, 1 failed; 20 records, "))
      << run.lines[1];
}

// The shortened message must not be read as a success, even though the process ended with status
// 0.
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
  refusing.tasks_per_worker = 1;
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

// Workers that take every file left (0), or one each, as processes of a file each would.
class BatchRefusal : public ::testing::TestWithParam<std::tuple<RefusalCase, std::size_t>> {};

// While other files are converted, a refused process waits for one of them to end; the
// batch runs no more at once than it did then, so the system is asked no more often.
TEST_P(BatchRefusal, AProcessRefusedWhileOthersRunIsStartedWhenOneEnds) {
  const RefusalCase& test = std::get<0>(GetParam());
  InstantJobs jobs;
  jobs.refused = test.refused;
  jobs.capacity = test.capacity;
  if (std::get<1>(GetParam()) > 0) jobs.tasks_per_worker = std::get<1>(GetParam());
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
    ::testing::Combine(
        ::testing::Values(RefusalCase{"TheSecondStartWhileTheFirstRuns", 5, 3, 1, 99, 1},
                          RefusalCase{"NoMoreThanTwoProcessesForFourJobs", 6, 4, 99, 2, 2},
                          RefusalCase{"NoMoreThanFiveProcessesForEightJobs", 20, 8, 99, 5, 5}),
        ::testing::Values(std::size_t{0}, std::size_t{1})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == 0 ? "WorkersThatStay" : "AProcessPerFile");
    });

// Files f0.txt ... in the order handed, each once.
std::vector<std::uint64_t> each_once(std::size_t files) {
  std::vector<std::uint64_t> indices(files);
  std::iota(indices.begin(), indices.end(), 0);
  return indices;
}

TEST(BatchWorkers, MoreFilesThanJobsGoInTurnToNoMoreWorkersThanJobsEachFileOnce) {
  InstantJobs jobs;
  const BatchRun run = run_files(jobs, 7, 3);
  EXPECT_EQ(run.status, kBatchConverted);
  ASSERT_EQ(run.lines.size(), 1u) << run.lines.front();
  EXPECT_TRUE(run.lines[0].starts_with("zubrik01: 7 files converted, 0 failed; 70 records, "))
      << run.lines[0];
  EXPECT_EQ(jobs.starts, 3u);
  EXPECT_EQ(jobs.handed, each_once(7));
  EXPECT_EQ(jobs.tasks_ended, 3);  // each told there is no more, none left running
  EXPECT_EQ(jobs.running_jobs(), 0u);
}

TEST(BatchWorkers, FewerFilesThanJobsStartAWorkerEach) {
  InstantJobs jobs;
  const BatchRun run = run_files(jobs, 2, 8);
  EXPECT_EQ(run.status, kBatchConverted);
  EXPECT_EQ(jobs.starts, 2u);
  EXPECT_EQ(jobs.handed, each_once(2));
}

// A worker's process ended by a signal in the middle of a file fails that file, with the
// line of a file whose process died; a worker started in its place takes the rest.
TEST(BatchWorkers, AWorkerThatDiesFailsItsFileAloneAndAnotherTakesTheRest) {
  InstantJobs jobs;
  jobs.killed = 1;
  const BatchRun run = run_files(jobs, 5, 1);
  EXPECT_EQ(run.status, kBatchFailed);
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[0],
            "f1.txt: the conversion's process was ended by SIGSEGV (Segmentation fault); its "
            "outputs may be incomplete");
  EXPECT_TRUE(run.lines[1].starts_with("zubrik01: 4 files converted, 1 failed; 40 records, "))
      << run.lines[1];
  EXPECT_EQ(jobs.starts, 2u);
  EXPECT_EQ(jobs.handed, each_once(5));
}

// A file handed to a worker that ended before taking it was never begun: another worker
// converts it, and no line says anything of it.
TEST(BatchWorkers, AFileAWorkerEndedBeforeTakingGoesToAnother) {
  InstantJobs jobs;
  jobs.ends_before = 1;
  const BatchRun run = run_files(jobs, 4, 1);
  EXPECT_EQ(run.status, kBatchConverted);
  ASSERT_EQ(run.lines.size(), 1u) << run.lines.front();
  EXPECT_EQ(jobs.starts, 2u);
  EXPECT_EQ(jobs.handed, (std::vector<std::uint64_t>{0, 1, 1, 2, 3}));
}

// Where every worker ends before taking its file, each file is handed three times and
// then fails with the last worker's end: the batch still ends.
TEST(BatchWorkers, AFileNoWorkerEverTakesFailsAfterThreeHandings) {
  InstantJobs jobs;
  jobs.every_worker_ends_before = true;
  const BatchRun run = run_files(jobs, 2, 1);
  EXPECT_EQ(run.status, kBatchFailed);
  ASSERT_EQ(run.lines.size(), 3u);
  for (const int file : {0, 1}) {
    EXPECT_EQ(run.lines[static_cast<std::size_t>(file)],
              "f" + std::to_string(file) +
                  ".txt: the conversion's process ended without telling its outcome (exit "
                  "status 0); its outputs may be incomplete");
  }
  EXPECT_EQ(jobs.handed, (std::vector<std::uint64_t>{0, 0, 0, 1, 1, 1}));
}

// A worker whose stream is none of the batch's messages gets no further file; its file
// fails at its end, and the others go to a worker started in its place.
TEST(BatchWorkers, AWorkerWhoseStreamIsGarbledGetsNoFurtherFile) {
  InstantJobs jobs;
  jobs.garbled = 1;
  const BatchRun run = run_files(jobs, 4, 1);
  EXPECT_EQ(run.status, kBatchFailed);
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[0],
            "f1.txt: the conversion's process ended without telling its outcome (exit status 0); "
            "its outputs may be incomplete");
  EXPECT_EQ(jobs.starts, 2u);
  EXPECT_EQ(jobs.handed, each_once(4));
}

// An interruption that reaches a worker before it took the file handed to it: that file
// was not begun, and is reported with the files not handed out.
TEST(BatchWorkers, AFileHandedButNotTakenWhenTheBatchIsInterruptedWasNotBegun) {
  InstantJobs jobs;
  jobs.interrupted = 1;
  const BatchRun run = run_files(jobs, 4, 1);
  EXPECT_EQ(run.status, kBatchInterrupted);
  ASSERT_EQ(run.lines.size(), 4u);
  for (const int file : {1, 2, 3}) {
    EXPECT_EQ(run.lines[static_cast<std::size_t>(file - 1)],
              "f" + std::to_string(file) +
                  ".txt: not converted: the batch was interrupted before this file");
  }
  EXPECT_TRUE(
      run.lines[3].starts_with("zubrik01: 1 file converted, 0 failed, 3 not converted; 10 records"))
      << run.lines[3];
  EXPECT_EQ(jobs.handed, each_once(2));
}

}  // namespace
}  // namespace zubrik::command_line
