#include "command_line/command_line.h"

#include <atomic>
#include <string>

namespace zubrik::command_line {
namespace {

// The name the program was started by, without its folder: "zubrik01".
std::string_view program_name(std::string_view program) {
  const std::size_t separator = program.find_last_of('/');
  program = separator == std::string_view::npos ? program : program.substr(separator + 1);
  return program.empty() ? std::string_view("zubrik01") : program;
}

class NoProgress final : public ProgressSink {
 public:
  void records_done(std::uint64_t) override {}
};

// The files one after another in this process, each failure told as it comes. Stands
// where the batch of files in processes of their own goes.
int convert_files(const Options& options, const ConvertOneFile& convert, CommandLineHost& host) {
  NoProgress progress;
  const std::atomic<bool> stop{false};
  bool any_failed = false;
  for (std::size_t index = 0; index < options.files.size(); ++index) {
    const FileOutcome outcome = convert(index, progress, stop);
    if (outcome.result == FileResult::converted) continue;
    any_failed = true;
    host.command_line.write_standard_error(outcome.failure_line + "\n");
  }
  return any_failed ? kSomeFailed : kAllConverted;
}

}  // namespace

int command_line_start(std::string_view program, const std::vector<std::string_view>& arguments,
                       CommandLineHost& host) {
  const std::string_view name = program_name(program);
  const ParsedArguments parsed = parse_arguments(arguments);
  switch (parsed.request) {
    case Request::help: host.command_line.write_standard_output(help_text(name)); return 0;
    case Request::version: host.command_line.write_standard_output(version_text()); return 0;
    case Request::usage_error:
      host.command_line.write_standard_error(std::string(name) + ": " + parsed.usage_error +
                                             "\nTry '" + std::string(name) +
                                             " --help' for more information.\n");
      return kUsageError;
    case Request::convert: break;
  }
  // A reader of standard error that goes away must not end the batch with SIGPIPE.
  host.host.process.suppress_system_error_dialogs();
  const Options& options = parsed.options;
  const ConvertOneFile convert = [&](std::size_t index, ProgressSink& progress,
                                     const std::atomic<bool>& stop) {
    return convert_file(options.files[index], options, host, progress, stop);
  };
  return convert_files(options, convert, host);
}

}  // namespace zubrik::command_line
