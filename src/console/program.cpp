#include "console/program.h"

#include "console/error_report.h"
#include "console/run_error.h"

namespace zubrik::console {
namespace {

// The report of a run-time error or a break, with its key wait; the window closing
// meanwhile ends the wait at once.
template <typename Report>
void report(Report&& make_report) {
  try {
    make_report();
  } catch (const WindowClosed&) {
  }
}

// Runs the conversion and, when a run-time error or a break ends it, the report with its
// key wait. Returns when the run is over, whichever way it went; the window closing at a
// message check or a question ends it quietly, without a report.
void run_conversion(ConversionEntry conversion, RunContext& context) {
  TextConsole& console = context.console;
  const RunPosition& position = context.position;
  try {
    conversion(context);
  } catch (const RunError& error) {
    if (error.number == kBreakErrorNumber) {
      report([&] { report_break(console, position); });
    } else {
      report([&] { report_run_error(console, position, error); });
    }
  } catch (const BreakRequested&) {
    report([&] { report_break(console, position); });
  } catch (const WindowClosed&) {
  }
}

// Window first, then the channels in ascending order. Closing a channel cannot raise
// (a failing write of the end-of-file byte is ignored), so the run end always completes.
void run_end(host::Host& host, textio::ChannelTable& channels) {
  host.window.close();
  channels.close_all();
}

}  // namespace

std::string program_file_name(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

int program_start(host::Host& host, ConversionEntry conversion) {
  host.process.suppress_system_error_dialogs();
  TextConsole console(host.window);
  textio::ChannelTable channels(host.files);
  RunPosition position;
  RunContext context{console, channels, position};

  host.process.reset_floating_point();
  run_conversion(conversion, context);
  run_end(host, channels);
  constexpr int kExitCode = 0;  // whichever way the run ended
  return kExitCode;
}

}  // namespace zubrik::console
