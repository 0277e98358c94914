// How a command-line conversion tells what became of it: the failure lines of a file, the
// run's ending as the file's outcome, and the run's progress passed on to the batch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "command_line/file_outcome.h"
#include "conversion/conversion_run.h"
#include "core/run_error.h"
#include "core/run_position.h"
#include "host/host.h"
#include "host/host_command_line.h"
#include "program/run_driver.h"

namespace zubrik::command_line {

// The failure lines of one file, in the locale's character set: each one line, the file
// first, every name in it quoted where it needs to be (quoted_name.h). An error at a step
// that creates an output names that output: the file's own (FILE less ".txt", plus the
// output's ending), or those of `output_base` where the outputs are named apart from the
// file (--into).
class FailureLines {
 public:
  FailureLines(std::string_view file, host::Host& host, host::HostCommandLine& command_line,
               std::string_view output_base = {});

  FileOutcome refused(const std::string& reason) const;

  // `outputs_left`: what the stop left of the outputs, when it is said here.
  FileOutcome stopped(std::uint16_t step, std::string_view outputs_left) const;

  // A stop while the item count was being found, before anything was created.
  FileOutcome stopped_before_any_output(std::uint16_t step) const;

  FileOutcome run_error(const core::RunError& error, std::uint16_t step) const;

  // The output of the file with `ending` (".mif", ...), quoted where it needs to be. Made
  // from the file as named, not from the program's CP932 text, so that it shows the
  // characters named even where CP932 has one code for two.
  std::string output(std::string_view ending) const;

  // As named on the command line, and as the lines show it.
  const std::string& file() const { return file_; }
  const std::string& shown_file() const { return shown_file_; }

 private:
  // " creating data/c.mid" at a step that creates an output, else "".
  std::string created_at(std::uint16_t step) const;

  std::string file_;
  std::string shown_file_;
  std::string output_base_;  // as named (the locale's character set), FILE or --into's NAME
  host::Host& host_;
  host::HostCommandLine& command_line_;
};

// The run's records, cells and reports, passed on to the batch's sink.
class ProgressRelay final : public conversion::RunProgress {
 public:
  explicit ProgressRelay(ProgressSink& sink) : sink_(sink) {}
  void report() override { sink_.records_done(records); }

 private:
  ProgressSink& sink_;
};

// How a file's conversion ended, as its outcome: converted unless the run says otherwise;
// an output that refused its held-back bytes at the close fails a run that had completed.
class OutcomeOfRun final : public program::RunEnding {
 public:
  // `stop_leaves`: what a stop leaves of the outputs, for its line.
  OutcomeOfRun(const FailureLines& lines, const core::RunPosition& position,
               std::string_view stop_leaves)
      : lines_(lines), position_(position), stop_leaves_(stop_leaves) {
    outcome.result = FileResult::converted;
  }

  void run_error(const core::RunError& error) override {
    outcome = lines_.run_error(error, core::reported_step(error, position_));
    steps_completed = false;
  }
  void break_taken() override {
    outcome = lines_.stopped(position_.step, stop_leaves_);
    steps_completed = false;
  }
  void window_closed() override {
    outcome = lines_.stopped(position_.step, stop_leaves_);
    steps_completed = false;
  }
  void refused_at_close(const core::RunError& error) override {
    if (outcome.result == FileResult::converted) {
      outcome = lines_.run_error(error, core::reported_step(error, position_));
    }
  }

  FileOutcome outcome;
  bool steps_completed = true;  // the run went through its last step, its input read to the end

 private:
  const FailureLines& lines_;
  const core::RunPosition& position_;
  std::string_view stop_leaves_;
};

}  // namespace zubrik::command_line
