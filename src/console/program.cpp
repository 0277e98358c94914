#include "console/program.h"

#include "console/error_report.h"
#include "console/run_error.h"

namespace zubrik::console {
namespace {

// Runs the conversion and, when a run-time error ends it, the report with its key wait.
// Returns when the run is over, whichever way it went; the window closing at a message
// check, a question or the key wait ends it quietly, without a report.
void run_conversion(ConversionEntry conversion, RunContext& context) {
  try {
    conversion(context);
  } catch (const RunError& error) {
    try {
      report_run_error(context.console, context.position, error);
    } catch (const WindowClosed&) {
    }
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
