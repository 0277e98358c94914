// The batch as the program runs it (the POSIX jobs, standard error), with a stand-in
// conversion, for tests in a real terminal:
//
//     batch_driver [--jobs N] [--quiet] FILE...
//
// Each FILE holds what its stand-in does: "records N pace_us M" converts N records, M
// microseconds each, telling the batch every 500; "wait" waits for the stop flag. Either
// writes FILE.out, "begun", then "ended" and the byte 0x1A when it ends through its end.
// Exits with the batch's status.
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "command_line/batch.h"
#include "host/posix/posix_error_output.h"
#include "host/posix/posix_jobs.h"

namespace {

using zubrik::command_line::FileOutcome;
using zubrik::command_line::FileResult;
using zubrik::command_line::ProgressSink;

FileOutcome stand_in(const std::string& path, ProgressSink& progress,
                     const std::atomic<bool>& stop) {
  std::ifstream script(path);
  std::string act;
  script >> act;
  std::ofstream out(path + ".out", std::ios::binary);
  out << "begun\n" << std::flush;
  FileOutcome outcome;
  if (act == "records") {
    std::uint64_t records = 0;
    std::string word;
    long pace_us = 0;
    script >> records >> word >> pace_us;
    for (std::uint64_t done = 1; done <= records && !stop.load(); ++done) {
      std::this_thread::sleep_for(std::chrono::microseconds(pace_us));
      if (done % 500 == 0) progress.records_done(done);
      outcome.records = done;
    }
  } else {
    while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  out << "ended\n" << '\x1a' << std::flush;
  outcome.cells = outcome.records * 100;
  outcome.bytes_written = static_cast<std::uint64_t>(out.tellp());
  outcome.result = stop.load() ? FileResult::failed : FileResult::converted;
  if (stop.load()) outcome.failure_line = "batch_driver: " + path + ": stopped";
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  zubrik::command_line::BatchSettings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--jobs" && i + 1 < argc) {
      settings.jobs = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (argument == "--quiet") {
      settings.quiet = true;
    } else {
      settings.files.push_back(argument);
    }
  }
  const zubrik::command_line::ConvertOneFile convert =
      [&](std::size_t index, ProgressSink& progress, const std::atomic<bool>& stop) {
        return stand_in(settings.files[index], progress, stop);
      };
  zubrik::host::posix::PosixJobs jobs;
  zubrik::host::posix::PosixErrorOutput error_output;
  return zubrik::command_line::run_batch(settings, convert, {jobs, error_output});
}
