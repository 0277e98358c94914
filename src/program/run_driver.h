// The one driver of a run, for both front ends. It performs the run's steps and then,
// whichever way they finished (the last step, a run-time error, a break, the console's
// window closed), the run end: the window closed first, then every channel in ascending
// order, each output file then getting its 0x1A byte. Closing a channel cannot raise, so
// the run end always completes.
//
// This is the one place that catches what a run raises. How the ending is reported is
// the front end's policy, passed in: the console shows its report and waits for a key
// (program.cpp); the command line makes the file's outcome (command_line/file_conversion).
#pragma once

#include <functional>

#include "conversion/conversion_run.h"
#include "core/run_error.h"
#include "textio/channel_table.h"

namespace zubrik::program {

class RunEnding {
 public:
  // A run-time error ended the run; its step is core::reported_step(error, position).
  virtual void run_error(const core::RunError& error) = 0;
  // A break ended the run, at the current step.
  virtual void break_taken() = 0;
  // The console's window closed at a message check or while an answer was awaited: the
  // run ends quietly.
  virtual void window_closed() {}
  // The run end's first act: the console's window closes before any channel does.
  virtual void close_window() {}
  // A channel refused the output it held back as the run end closed it. A refusal in the
  // run end does not change how the run ended: nothing to do unless a front end says so.
  virtual void refused_at_close(const core::RunError&) {}

 protected:
  ~RunEnding() = default;
};

// The steps of a run: the conversion run, or the command line's reading of a file
// before it.
using RunSteps = std::function<void()>;

// Performs `steps`, reports their ending through `ending`, performs the run end. A
// report's key wait may find the window closed: the report then ends at once.
void drive_run(const RunSteps& steps, textio::ChannelTable& channels, RunEnding& ending);

// The conversion run of `context`, driven.
void drive_conversion(conversion::RunContext& context, RunEnding& ending);

}  // namespace zubrik::program
