#include "command_line/batch.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "command_line/batch_figures.h"
#include "command_line/job_messages.h"
#include "command_line/record_estimate.h"

namespace zubrik::command_line {
namespace {

// A few redraws a second: enough to see it move, too few to cost anything.
constexpr std::uint64_t kRedrawIntervalNs = 250'000'000;
constexpr std::uint64_t kNanosecondsPerMillisecond = 1'000'000;

// Tells the batch how far the conversion has come, from the worker's process.
class ProgressToBatch final : public ProgressSink {
 public:
  explicit ProgressToBatch(host::JobPipe& pipe) : pipe_(pipe) {}
  void records_done(std::uint64_t records) override { pipe_.send(encode_records_done(records)); }

 private:
  host::JobPipe& pipe_;
};

// waiting: not yet handed to a worker; handed: given to one that has not yet taken it;
// running: taken; done: its outcome is in.
enum class FileState : std::uint8_t { waiting, handed, running, done };

// A file handed to workers that each ended before taking it is not handed again after
// this many times: something ends every worker, and the file fails with the last end.
constexpr int kMostHandings = 3;

struct BatchFile {
  FileState state = FileState::waiting;
  int handings = 0;
  std::uint64_t estimated_records = 0;
  std::uint64_t records_done = 0;
  std::optional<FileOutcome> outcome;  // as the worker told it, or as the batch made it
};

// A worker and the file it has been handed, if any.
struct Worker {
  JobMessageReader messages;
  std::optional<std::size_t> file;
  bool taken = false;       // the worker has begun the file
  bool takes_files = true;  // until its tasks are ended
};

// What a worker does with each task: the file's index, then the file converted by the
// one conversion, its progress and outcome sent back.
host::JobWork file_work(const ConvertOneFile& convert, std::size_t file_count) {
  return [&convert, file_count](std::string_view task, host::JobPipe& pipe,
                                const std::atomic<bool>& stop) {
    const std::optional<std::uint64_t> index = decode_file_task(task);
    if (!index || *index >= file_count) throw std::invalid_argument("no file of the batch");
    pipe.send(encode_file_taken(*index));
    ProgressToBatch progress(pipe);
    const FileOutcome outcome = convert(static_cast<std::size_t>(*index), progress, stop);
    pipe.send(encode_outcome(outcome));
  };
}

FileOutcome failed_with(std::string line) {
  FileOutcome outcome;
  outcome.result = FileResult::failed;
  outcome.failure_line = std::move(line);
  return outcome;
}

// The outcome of a file whose worker's process ended without telling one; `file` as its
// line names it.
FileOutcome outcome_of_silent_end(const std::string& file, const host::JobEnd& end) {
  if (end.kind == host::JobEnd::Kind::killed) {
    return failed_with(file + ": the conversion's process was ended by " + end.signal_name +
                       "; its outputs may be incomplete");
  }
  return failed_with(file +
                     ": the conversion's process ended without telling its outcome (exit status " +
                     std::to_string(end.exit_status) + "); its outputs may be incomplete");
}

// The status line at the bottom of a terminal: the progress line while one is shown, so
// that any other line is written on a clean line and the progress line drawn again below.
class StatusLine {
 public:
  StatusLine(host::HostErrorOutput& output, bool shown_at_all)
      : output_(output), shown_at_all_(shown_at_all) {}

  // The carriage return overwrites the previous progress line in place, and the erase sequence
  // removes what a longer one left on the right. No newline is written, so the cursor stays on
  // this line for the next draw or clear.
  void draw(const std::string& line) {
    if (!shown_at_all_) return;
    output_.write("\r" + line + "\x1b[K");
    showing_ = true;
  }

  // Does nothing unless a line is showing, which keeps escape sequences out of an output that is
  // not a terminal.
  void clear() {
    if (!showing_) return;
    output_.write("\r\x1b[K");
    showing_ = false;
  }

  void write_line(std::string line) {
    clear();
    if (line.empty() || line.back() != '\n') line += '\n';
    output_.write(line);
  }

 private:
  host::HostErrorOutput& output_;
  bool shown_at_all_;
  bool showing_ = false;
};

class Batch {
 public:
  Batch(const BatchSettings& settings, const ConvertOneFile& convert, BatchHost host)
      : settings_(settings),
        convert_(convert),
        host_(host),
        files_(settings.files.size()),
        show_progress_(!settings.quiet && host.error_output.is_terminal()),
        status_(host.error_output, show_progress_) {
    const unsigned processors = std::max(1u, host.jobs.processor_count());
    jobs_ = settings.jobs > 0 ? settings.jobs : processors;
    for (std::size_t i = 0; i < files_.size(); ++i) waiting_.insert(waiting_.end(), i);
  }

  int run() {
    started_ns_ = host_.jobs.steady_nanoseconds();
    if (show_progress_) estimate_records();
    next_redraw_ns_ = started_ns_ + kRedrawIntervalNs;
    host_.jobs.catch_interruptions();
    for (;;) {
      if (!stopping_ && host_.jobs.interruption() != host::Interruption::none) stop();
      hand_out_files();
      report_in_order();
      if (waiting_.empty() && host_.jobs.running_jobs() == 0) break;
      for (host::JobEvent& event : host_.jobs.wait_for_jobs(wait_timeout_ms())) take(event);
      redraw_when_due();
    }
    host_.jobs.release_interruptions();
    status_.clear();
    if (!settings_.quiet) host_.error_output.write(summary_line(settings_.program, totals()));
    return exit_status();
  }

 private:
  // The file as its failure line names it.
  const std::string& shown_file(std::size_t index) const {
    return settings_.shown_files.empty() ? settings_.files[index] : settings_.shown_files[index];
  }

  void estimate_records() {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const bool a_set = !settings_.set_files.empty();
      for (const std::string& path : a_set ? settings_.set_files
                                           : std::vector<std::string>{settings_.files[i]}) {
        const auto length = host_.jobs.input_length(path);
        const auto start = host_.jobs.input_start(path, kEstimateBytes);
        if (length.ok && start.ok)
          files_[i].estimated_records += estimated_records(start.value, length.value);
      }
    }
  }

  // The files a task stands for: the set's for a set, else the one.
  std::size_t files_per_task() const {
    return settings_.set_files.empty() ? 1 : settings_.set_files.size();
  }

  host::JobWork worker_work() const { return file_work(convert_, files_.size()); }

  // The waiting files, earliest named first, to the idle workers and to workers started
  // for them, up to `jobs` at once; workers for which no file is left get no more.
  void hand_out_files() {
    if (stopping_) return;
    for (auto& [id, worker] : workers_) {
      if (waiting_.empty()) break;
      if (!worker.file && worker.takes_files) hand_next_file(id, worker);
    }
    while (!waiting_.empty() && host_.jobs.running_jobs() < jobs_) {
      const auto job = host_.jobs.start_job(worker_work());
      if (!job.ok) {
        // The system has no room for another process now. While others run, the files
        // wait for those, and as many as run now are all it takes from here on; with
        // none running there is nothing to wait for.
        const std::size_t running = host_.jobs.running_jobs();
        if (running > 0) {
          jobs_ = static_cast<unsigned>(running);
          break;
        }
        const std::size_t index = *waiting_.begin();
        waiting_.erase(waiting_.begin());
        finish(index, failed_with(shown_file(index) +
                                  ": not converted: the system refused a process for it (error " +
                                  std::to_string(job.error.host_code) + ")"));
        continue;
      }
      hand_next_file(job.value, workers_[job.value]);
    }
    if (!waiting_.empty()) return;
    for (auto& [id, worker] : workers_) {
      if (worker.file || !worker.takes_files) continue;
      host_.jobs.end_tasks(id);
      worker.takes_files = false;
    }
  }

  // A worker that cannot be handed the file is ending: its end gives the file back.
  void hand_next_file(host::JobId id, Worker& worker) {
    const std::size_t index = *waiting_.begin();
    waiting_.erase(waiting_.begin());
    files_[index].state = FileState::handed;
    ++files_[index].handings;
    worker.file = index;
    worker.taken = false;
    if (!host_.jobs.hand_task(id, encode_file_task(index))) worker.takes_files = false;
  }

  // An interruption: every started conversion is told to stop (each ends through its run
  // end), and the files not started are not converted.
  void stop() {
    stopping_ = true;
    host_.jobs.stop_jobs();
    for (auto& [id, worker] : workers_) worker.takes_files = false;
    for (const std::size_t index : waiting_) finish(index, not_begun(index));
    waiting_.clear();
  }

  FileOutcome not_begun(std::size_t index) const {
    FileOutcome outcome;
    outcome.result = FileResult::not_started;
    outcome.failure_line =
        shown_file(index) + ": not converted: the batch was interrupted before this file";
    return outcome;
  }

  void take(host::JobEvent& event) {
    const auto found = workers_.find(event.job);
    if (found == workers_.end()) return;
    Worker& worker = found->second;
    worker.messages.add(event.bytes);
    while (std::optional<JobMessage> message = worker.messages.next()) {
      if (!worker.file) continue;
      const std::size_t index = *worker.file;
      if (const auto* taken = std::get_if<FileTaken>(&*message)) {
        if (taken->index != index) continue;
        worker.taken = true;
        files_[index].state = FileState::running;
      } else if (const auto* done = std::get_if<RecordsDone>(&*message)) {
        if (worker.taken) files_[index].records_done = done->records;
      } else if (worker.taken) {
        finish(index, std::get<FileOutcome>(std::move(*message)));
        worker.file.reset();
        worker.taken = false;
      }
    }
    // A stream that is none of ours: the worker gets no further file, and its file fails
    // at its end.
    if (worker.messages.garbled() && worker.takes_files) {
      host_.jobs.end_tasks(event.job);
      worker.takes_files = false;
    }
    if (!event.end) return;
    if (worker.file) ended_with_file(*worker.file, worker.taken, *event.end);
    workers_.erase(found);
  }

  // A worker ended holding a file: one it had begun failed with it; one it had not taken
  // is handed to another, unless the batch is stopping.
  void ended_with_file(std::size_t index, bool taken, const host::JobEnd& end) {
    if (taken || (!stopping_ && files_[index].handings >= kMostHandings)) {
      finish(index, outcome_of_silent_end(shown_file(index), end));
    } else if (stopping_) {
      finish(index, not_begun(index));
    } else {
      files_[index].state = FileState::waiting;
      waiting_.insert(index);
    }
  }

  void finish(std::size_t index, FileOutcome outcome) {
    BatchFile& file = files_[index];
    if (outcome.result == FileResult::failed && outcome.failure_line.empty()) {
      outcome.failure_line = shown_file(index) + ": not converted";
    }
    file.outcome = std::move(outcome);
    file.state = FileState::done;
    ++files_done_;
  }

  // Lines of files done, in the order the files were named: a later file's line waits
  // until every earlier file is done.
  void report_in_order() {
    bool wrote = false;
    // If file 2 fails while file 0 still runs, its line is held back; once files 0 and 1 are done,
    // one pass prints all three in order.
    for (; next_to_report_ < files_.size() && files_[next_to_report_].state == FileState::done;
         ++next_to_report_) {
      const std::string& line = files_[next_to_report_].outcome->failure_line;
      if (line.empty()) continue;
      status_.write_line(line);
      wrote = true;
    }
    // Writing a line erased the progress line, so it is drawn again at once, except after the last
    // file, when run() is about to clear it.
    if (wrote && show_progress_ && files_done_ < files_.size()) draw_progress();
  }

  int wait_timeout_ms() const {
    if (!show_progress_) return -1;
    const std::uint64_t now = host_.jobs.steady_nanoseconds();
    if (now >= next_redraw_ns_) return 0;
    // Rounded up: 1.5 ms left gives 2. Rounding down would wake the loop before the redraw is due
    // and make it spin with a timeout of 0.
    return static_cast<int>((next_redraw_ns_ - now + kNanosecondsPerMillisecond - 1) /
                            kNanosecondsPerMillisecond);
  }

  void redraw_when_due() {
    if (!show_progress_) return;
    const std::uint64_t now = host_.jobs.steady_nanoseconds();
    if (now < next_redraw_ns_) return;
    draw_progress();
    // Counted from now, not from the missed time, so a late redraw is not followed by a burst of
    // them.
    next_redraw_ns_ = now + kRedrawIntervalNs;
  }

  void draw_progress() {
    ProgressFigures figures;
    figures.files = files_.size() * files_per_task();
    figures.files_done = files_done_ * files_per_task();
    for (const BatchFile& file : files_) {
      if (file.state == FileState::done) {
        figures.records_done += file.outcome->records;
        figures.records += file.outcome->records;
      } else {
        figures.records_done += file.records_done;
        figures.records += std::max(file.estimated_records, file.records_done);
      }
    }
    figures.elapsed_ns = host_.jobs.steady_nanoseconds() - started_ns_;
    status_.draw(progress_line(settings_.program, figures, host_.error_output.columns()));
  }

  BatchTotals totals() const {
    BatchTotals totals;
    for (const BatchFile& file : files_) {
      const FileOutcome& outcome = *file.outcome;
      switch (outcome.result) {
        case FileResult::converted: totals.converted += files_per_task(); break;
        case FileResult::failed: totals.failed += files_per_task(); break;
        case FileResult::not_started: totals.not_converted += files_per_task(); break;
      }
      totals.records += outcome.records;
      totals.cells += outcome.cells;
      totals.bytes += outcome.bytes_written;
    }
    totals.elapsed_ns = host_.jobs.steady_nanoseconds() - started_ns_;
    return totals;
  }

  int exit_status() const {
    switch (host_.jobs.interruption()) {
      case host::Interruption::interrupt: return kBatchInterrupted;
      case host::Interruption::terminate: return kBatchTerminated;
      case host::Interruption::hang_up: return kBatchHungUp;
      case host::Interruption::none: break;
    }
    const bool all_converted = std::all_of(files_.begin(), files_.end(), [](const BatchFile& file) {
      return file.outcome->result == FileResult::converted;
    });
    return all_converted ? kBatchConverted : kBatchFailed;
  }

  const BatchSettings& settings_;
  const ConvertOneFile& convert_;
  BatchHost host_;
  std::vector<BatchFile> files_;
  bool show_progress_;
  StatusLine status_;
  unsigned jobs_ = 1;
  std::map<host::JobId, Worker> workers_;
  std::set<std::size_t> waiting_;  // files not handed to any worker, by their index
  std::size_t next_to_report_ = 0;
  std::size_t files_done_ = 0;
  bool stopping_ = false;
  std::uint64_t started_ns_ = 0;
  std::uint64_t next_redraw_ns_ = 0;
};

}  // namespace

int run_batch(const BatchSettings& settings, const ConvertOneFile& convert, BatchHost host) {
  return Batch(settings, convert, host).run();
}

int serve_batch_files(const BatchSettings& settings, const ConvertOneFile& convert,
                      host::HostJobs& jobs) {
  return jobs.serve_tasks(file_work(convert, settings.files.size()));
}

}  // namespace zubrik::command_line
