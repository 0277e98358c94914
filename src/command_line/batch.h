// Converting the files of a command-line batch, each in a process of its own, at most
// `jobs` at a time. Failure lines come on standard error in the order the files were
// named, a later file's line held back until every earlier file is done; a progress
// line is redrawn in place while standard error is a terminal; a one-line summary ends
// the batch.
//
// A file whose process dies by a signal, or ends without telling its outcome, has
// failed. SIGINT, SIGTERM or SIGHUP during the batch raises `stop` in every started
// conversion (each ends through its run end, so its outputs are closed), the files not
// yet started are reported as not converted, and the status is that of the signal (130,
// 143 or 129).
//
// When the system refuses a process while other files are being converted, the file
// waits for one of them to end and is started again, and no more files than were running
// then are converted at once from there on; only a refusal with no file being converted
// fails the file.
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

// Converts settings.files[i] by calling `convert(i, ...)` in the file's own process;
// gives the batch's exit status.
int run_batch(const BatchSettings& settings, const ConvertOneFile& convert, BatchHost host);

}  // namespace zubrik::command_line
