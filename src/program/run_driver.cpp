#include "program/run_driver.h"

#include "core/error_numbers.h"

namespace zubrik::program {
namespace {

// A report waits for a key; the window closing meanwhile ends the wait at once.
template <typename Report>
void report(Report&& make_report) {
  try {
    make_report();
  } catch (const core::WindowClosed&) {
  }
}

void perform(const RunSteps& steps, RunEnding& ending) {
  try {
    steps();
  } catch (const core::RunError& error) {
    // Ctrl+X in a line entry raises 98 once the entry is left: a break, reported as one.
    if (error.number == core::errors::kBreakInEntry) {
      report([&] { ending.break_taken(); });
    } else {
      report([&] { ending.run_error(error); });
    }
  } catch (const core::BreakRequested&) {
    report([&] { ending.break_taken(); });
  } catch (const core::WindowClosed&) {
    ending.window_closed();
  }
}

}  // namespace

void drive_run(const RunSteps& steps, textio::ChannelTable& channels, RunEnding& ending) {
  perform(steps, ending);
  // The run end: the window, then every channel in ascending order.
  ending.close_window();
  channels.close_all();
  if (const std::optional<core::RunError>& refused = channels.refused_at_close()) {
    ending.refused_at_close(*refused);
  }
}

void drive_conversion(conversion::RunContext& context, RunEnding& ending) {
  drive_run([&] { conversion::conversion_run(context); }, context.channels, ending);
}

}  // namespace zubrik::program
