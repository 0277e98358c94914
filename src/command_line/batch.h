// Converting the files of a command-line batch in worker processes, at most `jobs` at a
// time: each worker takes the next file waiting (in the order named), converts it and
// tells its outcome, then takes another, until none is left. Failure lines come on
// standard error in the order the files were named, a later file's line held back until
// every earlier file is done; a progress line is redrawn in place while standard error
// is a terminal; a one-line summary ends the batch.
//
// The files are converted in processes apart from the batch, one file at a time in each,
// a single file too: a fault in a conversion ends its worker's process, which fails that
// file alone (as does a worker that ends without telling the outcome of a file it began),
// and leaves the batch its lines, summary and status; a worker is started in its place
// for the files still waiting. A file handed to a worker that ended before taking it
// waits for another. Each file begins in a worker from the worker's own beginning: the
// floating-point environment and the signal mask it began with; the conversion keeps no
// state of its own from one file to the next.
//
// SIGINT, SIGTERM or SIGHUP during the batch raises `stop` in every worker (each started
// conversion ends through its run end, so its outputs are closed, and no worker takes
// another file), the files not yet begun are reported as not converted, and the status
// is that of the signal (130, 143 or 129).
//
// When the system refuses a process while workers run, the files wait for those workers,
// and no more workers than were running then are started from there on; only a refusal
// with no worker running fails a file.
#pragma once

#include <string>
#include <vector>

#include "command_line/file_outcome.h"
#include "host/host_error_output.h"
#include "host/host_jobs.h"

namespace zubrik::command_line {

struct BatchSettings {
  std::vector<std::string> files;    // as named on the command line, in that order
  unsigned jobs = 0;                 // files converted at once; 0: one per processor
  bool quiet = false;                // neither the progress line nor the summary
  std::string program = "zubrik01";  // the name the progress line and summary begin with
  // The files as failure lines name them (quoted_name.h), in the same order; none: as named.
  std::vector<std::string> shown_files;
  // A set (--into): `files` is its one task, standing for these files, which the progress
  // line and the summary count and whose records are estimated.
  std::vector<std::string> set_files;
};

// The exit statuses of a batch.
inline constexpr int kBatchConverted = 0;      // every file converted
inline constexpr int kBatchFailed = 1;         // at least one file failed
inline constexpr int kBatchHungUp = 129;       // SIGHUP: 128 + 1
inline constexpr int kBatchInterrupted = 130;  // SIGINT: 128 + 2
inline constexpr int kBatchTerminated = 143;   // SIGTERM: 128 + 15

struct BatchHost {
  host::HostJobs& jobs;
  host::HostErrorOutput& error_output;
};

// Converts settings.files[i] by calling `convert(i, ...)` in a worker's process; gives
// the batch's exit status.
int run_batch(const BatchSettings& settings, const ConvertOneFile& convert, BatchHost host);

// In a worker's process that the host started afresh (host_jobs.h serve_tasks): converts
// the files the batch hands it, settings and `convert` made from the batch's arguments as
// the batch made its own; gives the process's exit status.
int serve_batch_files(const BatchSettings& settings, const ConvertOneFile& convert,
                      host::HostJobs& jobs);

}  // namespace zubrik::command_line
