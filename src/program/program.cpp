#include "program/program.h"

#include "core/cp932.h"
#include "core/error_numbers.h"
#include "core/program_texts.h"
#include "core/run_error.h"
#include "program/error_report.h"

namespace zubrik::program {

namespace texts = core::texts;

namespace {

// The report of a run-time error or a break, with its key wait; the window closing
// meanwhile ends the wait at once.
template <typename Report>
void report(Report&& make_report) {
  try {
    make_report();
  } catch (const core::WindowClosed&) {
  }
}

// Runs the conversion and, when a run-time error or a break ends it, the report with its
// key wait. Returns when the run is over, whichever way it went; the window closing at a
// message check or a question ends it quietly, without a report.
void run_conversion(ConversionEntry conversion, conversion::RunContext& context,
                    ReportContext& reports) {
  try {
    conversion(context);
  } catch (const core::RunError& error) {
    if (error.number == core::errors::kBreakInEntry) {
      report([&] { report_break(reports); });
    } else {
      report([&] { report_run_error(reports, error); });
    }
  } catch (const core::BreakRequested&) {
    report([&] { report_break(reports); });
  } catch (const core::WindowClosed&) {
  }
}

// Window first, then the channels in ascending order. Closing a channel cannot raise
// (a failing write of the end-of-file byte is ignored), so the run end always completes.
void run_end(host::HostWindow& window, textio::ChannelTable& channels) {
  window.close();
  channels.close_all();
}

std::string_view startup_message(host::StartupFailure failure) {
  return failure == host::StartupFailure::window_kind_not_registered ? texts::kCannotOpenWindow
                                                                     : texts::kNotEnoughMemory;
}

constexpr int kExitCode = 0;  // whichever way the program ends

}  // namespace

std::string program_file_name(std::string_view path) {
  // The path is CP932: a trail byte 0x5C ("表" is 0x95 0x5C) is no separator.
  const std::size_t separator = core::find_last_single_byte(path, "/\\");
  std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

int program_start(host::Host& host, ConversionEntry conversion) {
  // 1-3: the system's own dialogs off, the program file name, the console window.
  host.process.suppress_system_error_dialogs();
  const std::string title = program_file_name(host.process.program_path());
  const std::string caption = title + ".EXE";
  host::WindowOpening opening = host.process.open_console_window(title);
  if (!opening.window) {
    host.process.message_box(caption, startup_message(opening.failure), host::MessageIcon::error);
    return kExitCode;
  }

  console::TextConsole console(*opening.window);
  textio::ChannelTable channels(host.files);
  core::RunPosition position;
  conversion::RunContext context{console, channels, position};
  ReportContext reports{console, position, host, caption};

  // 4-5: the last-resort fault handler, the floating-point unit's start state, the run.
  host.process.install_fault_handler({&position.module_name, &position.step}, title);
  host.process.reset_floating_point();
  run_conversion(conversion, context, reports);
  run_end(*opening.window, channels);

  // 6.
  host.process.remove_fault_handler();
  return kExitCode;
}

}  // namespace zubrik::program
