#include "command_line/command_line.h"

#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_line/batch.h"
#include "command_line/batch_names.h"
#include "command_line/dataset_outputs.h"
#include "command_line/file_conversion.h"
#include "command_line/options.h"
#include "command_line/output_names.h"
#include "command_line/quoted_name.h"
#include "command_line/set_conversion.h"
#include "conversion/datum.h"
#include "gis_formats/gdal_datasets.h"

namespace zubrik::command_line {
namespace {

// The name the program was started by, without its folder: "zubrik01".
std::string_view program_name(std::string_view program) {
  // "/usr/bin/zubrik01" gives "zubrik01", and a name without a slash is kept whole. The result is
  // a view into the caller's text, except for the fixed name used when nothing follows the last
  // slash.
  const std::size_t separator = program.find_last_of('/');
  program = separator == std::string_view::npos ? program : program.substr(separator + 1);
  return program.empty() ? std::string_view("zubrik01") : program;
}

// One file of the batch by the one conversion, with the options given, on its share of
// the jobs: a file alone on all of them.
ConvertOneFile file_conversion(const Options& options, CommandLineHost& host) {
  if (options.into) {
    // A set is the batch's one task, converted on one thread.
    return [&options, &host](std::size_t, ProgressSink& progress, const std::atomic<bool>& stop) {
      return convert_set(options, host.host, host.command_line, progress, stop);
    };
  }
  FileThreads threads;
  threads.threads =
      threads_per_file(options.jobs.value_or(host.jobs.processor_count()), options.files.size());
  return [&options, &host, threads](std::size_t index, ProgressSink& progress,
                                    const std::atomic<bool>& stop) {
    return convert_file(options.files[index], options, host.host, host.command_line, progress,
                        stop, threads);
  };
}

// What each file writes: the MIF layers, or under --format its driver's datasets (none
// for a file that fails before writing: without --datum, or with a driver that cannot
// write them). The driver is looked up here, GDAL's module loaded, only for --format.
OutputNamesOf output_names_of(const Options& options, host::HostCommandLine& command_line) {
  const auto nothing = [](std::string_view) { return std::vector<std::string>{}; };
  if (!options.format) return output_names;
  if (options.datum == conversion::Datum::unnamed) return nothing;
  const gis_formats::DriverLookUp driver = gis_formats::look_up_driver(command_line, *options.format);
  if (!driver.facts) return nothing;
  return [facts = *driver.facts](std::string_view base) { return dataset_names(base, facts); };
}

// The names a set writes under NAME: the MIF layers, or --format's datasets.
std::vector<std::string> into_outputs(const Options& options, host::HostCommandLine& command_line) {
  return output_names_of(options, command_line)(*options.into);
}

// The batch of one task for a set: its files stand behind the task's one name.
BatchSettings set_batch(const Options& options, std::string_view program) {
  BatchSettings batch;
  batch.files = {options.files.front()};
  batch.jobs = 1;
  batch.quiet = options.quiet;
  batch.program = std::string(program);
  batch.set_files = options.files;
  return batch;
}

}  // namespace

int command_line_start(std::string_view program, const std::vector<std::string_view>& arguments,
                       CommandLineHost& host) {
  const std::string_view name = program_name(program);
  const auto usage_error = [&](const std::string& text) {
    host.error_output.write(std::string(name) + ": " + text + "\nTry '" + std::string(name) +
                            " --help' for more information.\n");
    return kUsageError;
  };
  const ParsedArguments parsed = parse_arguments(arguments, [&](std::string_view argument) {
    return name_in_quotes(argument, host.command_line);
  });
  switch (parsed.request) {
    case Request::help: host.command_line.write_standard_output(help_text(name)); return 0;
    case Request::version: host.command_line.write_standard_output(version_text()); return 0;
    case Request::usage_error: return usage_error(parsed.usage_error);
    case Request::convert: break;
  }
  // Before anything is converted: no file named twice, no output name written by two;
  // for a set, none of its outputs in the place of a file, and one item count.
  if (parsed.options.into) {
    if (const std::optional<std::string> refusal = set_names_refusal(
            parsed.options.files, into_outputs(parsed.options, host.command_line),
            host.command_line)) {
      return usage_error(*refusal);
    }
    if (const std::optional<std::string> refusal = set_item_counts_refusal(
            parsed.options, host.host.files, host.command_line,
            [&](std::string_view file) { return name_in_quotes(file, host.command_line); })) {
      return usage_error(*refusal);
    }
  } else if (const std::optional<std::string> refusal =
                 batch_names_refusal(parsed.options.files, host.command_line,
                                     output_names_of(parsed.options, host.command_line))) {
    return usage_error(*refusal);
  }
  // A reader of standard error that goes away must not end the batch with SIGPIPE.
  host.host.process.suppress_system_error_dialogs();
  const Options& options = parsed.options;
  const ConvertOneFile convert = file_conversion(options, host);
  if (options.into) return run_batch(set_batch(options, name), convert, {host.jobs, host.error_output});
  std::vector<std::string> shown_files;
  for (const std::string& file : options.files)
    shown_files.push_back(quoted_name(file, host.command_line));
  const BatchSettings batch{options.files, options.jobs.value_or(0), options.quiet,
                            std::string(name), std::move(shown_files), {}};
  return run_batch(batch, convert, {host.jobs, host.error_output});
}

int command_line_worker_start(const std::vector<std::string_view>& arguments,
                              CommandLineHost& host) {
  // The batch read these very arguments before it started the worker: they do not fail.
  const ParsedArguments parsed = parse_arguments(arguments);
  if (parsed.request != Request::convert) return kUsageError;
  host.host.process.suppress_system_error_dialogs();
  const Options& options = parsed.options;
  const ConvertOneFile convert = file_conversion(options, host);
  BatchSettings batch;
  batch.files = options.files;
  if (options.into) batch = set_batch(options, "zubrik01");
  return serve_batch_files(batch, convert, host.jobs);
}

}  // namespace zubrik::command_line
