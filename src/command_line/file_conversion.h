// Converting one FILE.txt of the command line, in the calling process:
//
//   1  the base name: FILE less ".txt" (in any letter case; its folder part kept), in
//      CP932
//   2  the item count: the file read once, before any output is created
//      (item_count_scan.h); a refusal or a stop fails the file with its reason
//   3  with --replace, the four output names: anything but a regular file there fails
//      the file before anything is touched
//   4  the conversion run, given the base name and the count as its answers
//      (given_answers.h), the channels buffered unless --unbuffered, driven by the run
//      driver: whichever way it ends, it ends through the run end (every channel closed).
//      A file large enough, given threads, is converted on them in ranges of records
//      (parallel_conversion.h), with the serial run's bytes and ending
//   5  the outputs settled (output_files.h): with --replace the new ones put in place of
//      the earlier ones when the run completed, else removed; a completed run is
//      converted only while each output name still names the file it wrote
//
// The scan and the run read the one open file (input_opened_once.h): the run with the
// line ends the scan found, a file without a header line behind an empty one, and its
// lines checked against the scan's (reading_check.h), so that a file that changed in
// between fails rather than converting with a count found from other records.
//
// A run-time error becomes the outcome's error number and step. Nothing is written to
// the settings store: the command line's errors go to standard error and the exit status.
#pragma once

#include <atomic>
#include <string_view>

#include "command_line/file_outcome.h"
#include "command_line/file_threads.h"
#include "command_line/options.h"
#include "host/host.h"
#include "host/host_command_line.h"

namespace zubrik::command_line {

// `file` is as given on the command line (the locale's character set). A file converted
// all the same (--allow-short) gets a line too, saying what was wrong with it. `threads`:
// what the file may be converted on (file_threads.h); by default one.
FileOutcome convert_file(std::string_view file, const Options& options, host::Host& host,
                         host::HostCommandLine& command_line, ProgressSink& progress,
                         const std::atomic<bool>& stop, const FileThreads& threads = {});

}  // namespace zubrik::command_line
