#include "program/program.h"

#include "core/cp932.h"
#include "core/program_texts.h"
#include "program/console_front_end.h"
#include "program/error_report.h"
#include "program/run_driver.h"

namespace zubrik::program {

namespace texts = core::texts;

namespace {

// The console's reports: a run-time error report or a break report on the console, each
// with its key wait; a window closed ends the run quietly.
class ConsoleEnding final : public RunEnding {
 public:
  ConsoleEnding(ReportContext& reports, host::HostWindow& window)
      : reports_(reports), window_(window) {}

  void run_error(const core::RunError& error) override { report_run_error(reports_, error); }
  void break_taken() override { report_break(reports_); }
  void close_window() override { window_.close(); }

 private:
  ReportContext& reports_;
  host::HostWindow& window_;
};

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

int program_start(host::Host& host) {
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
  ConsoleFrontEnd front_end(console);
  textio::ChannelTable channels(host.files);
  core::RunPosition position;
  conversion::RunContext context{front_end, channels, position};
  ReportContext reports{console, position, host, caption};
  ConsoleEnding ending(reports, *opening.window);

  // 4-5: the last-resort fault handler, the floating-point unit's start state, the run
  // and its run end.
  host.process.install_fault_handler({&position.module_name, &position.step}, title);
  host.process.reset_floating_point();
  drive_conversion(context, ending);

  // 6.
  host.process.remove_fault_handler();
  return kExitCode;
}

}  // namespace zubrik::program
