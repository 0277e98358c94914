// A worker started afresh (a host without fork starts the program again for each worker,
// which builds its work from the batch's arguments): the work it hands its host converts
// the very file each task names and sends the batch what a forked worker sends; a task
// naming no file of the batch ends the work without an outcome. A host whose workers are
// forked (POSIX) refuses to serve tasks and runs nothing.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_line/batch.h"
#include "command_line/job_messages.h"
#include "host/posix/posix_jobs.h"

namespace zubrik::command_line {
namespace {

// A worker's host: keeps the work it is given to serve and runs nothing itself.
class WorkerSide final : public host::HostJobs {
 public:
  unsigned processor_count() override { return 1; }
  std::uint64_t steady_nanoseconds() override { return 0; }
  host::HostResult<std::uint64_t> input_length(std::string_view) override { return {0}; }
  host::HostResult<std::string> input_start(std::string_view, std::size_t) override { return {""}; }
  void catch_interruptions() override {}
  void release_interruptions() override {}
  host::Interruption interruption() override { return host::Interruption::none; }
  host::HostResult<host::JobId> start_job(const host::JobWork&) override {
    return host::HostResult<host::JobId>::refused({50, 0});
  }
  bool hand_task(host::JobId, std::string_view) override { return false; }
  void end_tasks(host::JobId) override {}
  void stop_jobs() override {}
  std::vector<host::JobEvent> wait_for_jobs(int) override { return {}; }
  std::size_t running_jobs() const override { return 0; }
  int serve_tasks(const host::JobWork& given) override {
    work = given;
    return 0;
  }
  host::JobWork work;
};

struct SentToBatch final : host::JobPipe {
  bool send(std::string_view bytes) override {
    sent.append(bytes);
    return true;
  }
  std::string sent;
};

FileOutcome outcome_of(std::size_t index) {
  FileOutcome outcome;
  outcome.result = index == 1 ? FileResult::failed : FileResult::converted;
  outcome.failure_line = index == 1 ? "b.txt: error 63 at step 15: file not found" : "";
  outcome.records = 100 + index;
  return outcome;
}

TEST(BatchWorker, AWorkerStartedAfreshConvertsTheFileEachTaskNamesAndTellsTheBatch) {
  BatchSettings settings;
  settings.files = {"a.txt", "b.txt", "c.txt"};
  std::vector<std::size_t> converted;
  const ConvertOneFile convert = [&](std::size_t index, ProgressSink& progress,
                                     const std::atomic<bool>&) {
    converted.push_back(index);
    progress.records_done(7);
    return outcome_of(index);
  };
  WorkerSide worker;
  ASSERT_EQ(serve_batch_files(settings, convert, worker), 0);
  ASSERT_TRUE(worker.work);
  const std::atomic<bool> stop{false};
  for (const std::size_t index : {2u, 0u, 1u}) {
    SentToBatch pipe;
    worker.work(encode_file_task(index), pipe, stop);
    EXPECT_EQ(pipe.sent,
              encode_file_taken(index) + encode_records_done(7) + encode_outcome(outcome_of(index)))
        << index;
  }
  EXPECT_EQ(converted, (std::vector<std::size_t>{2, 0, 1}));
}

TEST(BatchWorker, ATaskNamingNoFileOfTheBatchEndsTheWorkWithoutAnOutcome) {
  BatchSettings settings;
  settings.files = {"a.txt", "b.txt"};
  int calls = 0;
  const ConvertOneFile convert = [&](std::size_t index, ProgressSink&, const std::atomic<bool>&) {
    ++calls;
    return outcome_of(index);
  };
  WorkerSide worker;
  serve_batch_files(settings, convert, worker);
  const std::atomic<bool> stop{false};
  for (const std::string& task : {encode_file_task(2), std::string("no task")}) {
    SentToBatch pipe;
    EXPECT_THROW(worker.work(task, pipe, stop), std::invalid_argument);
    EXPECT_EQ(pipe.sent, "");
  }
  EXPECT_EQ(calls, 0);
}

TEST(BatchWorker, AHostThatForksItsWorkersServesNoTasks) {
  host::posix::PosixJobs jobs;
  int runs = 0;
  const host::JobWork work = [&](std::string_view, host::JobPipe&, const std::atomic<bool>&) {
    ++runs;
  };
  EXPECT_EQ(jobs.serve_tasks(work), host::HostJobs::kNoWorkerHere);
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace zubrik::command_line
