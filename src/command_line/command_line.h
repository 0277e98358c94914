// The command-line front end: `zubrik01 [OPTIONS] FILE.txt...`, with no console window.
// The options read (options.h), the files go to the batch (batch.h), each converted in a
// worker process by the console's conversion run (file_conversion.h); each file that
// fails gets one line on standard error. Exit status 0 when every file was converted, 1
// when any failed, 2 for a usage error (with a pointer to --help), 129, 130 or 143 when the
// batch was interrupted by SIGHUP, SIGINT or SIGTERM.
#pragma once

#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/host_command_line.h"
#include "host/host_error_output.h"
#include "host/host_jobs.h"

namespace zubrik::command_line {

struct CommandLineHost {
  host::Host& host;
  host::HostCommandLine& command_line;
  host::HostJobs& jobs;
  host::HostErrorOutput& error_output;
};

// Beside the batch's statuses (batch.h): 0 converted, 1 failed, 130 and 143 interrupted.
inline constexpr int kUsageError = 2;

// `program` is the name the program was started by; `arguments` come after it.
int command_line_start(std::string_view program, const std::vector<std::string_view>& arguments,
                       CommandLineHost& host);

// In a worker's process that the host started afresh for a batch (host_jobs.h
// serve_tasks): the batch's own arguments; converts the files the batch hands over and
// gives the process's exit status.
int command_line_worker_start(const std::vector<std::string_view>& arguments,
                              CommandLineHost& host);

}  // namespace zubrik::command_line
