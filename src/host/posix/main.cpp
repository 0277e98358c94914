// zubrik01 on POSIX: the host's files, the console's window (the terminal window when
// standard input and output are terminals, the pipe window otherwise) and the process
// services, then the program start.
#include <climits>
#include <memory>
#include <string>
#include <unistd.h>

#include "console/program.h"
#include "conversion/conversion_run.h"
#include "host/posix/pipe_window.h"
#include "host/posix/posix_files.h"
#include "host/posix/posix_process.h"
#include "host/posix/terminal_window.h"
#include "host/posix/window_signals.h"

namespace {

std::string running_program_path(const char* argument_zero) {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) return std::string(path, static_cast<std::size_t>(length));
  return argument_zero != nullptr ? argument_zero : "zubrik01";
}

std::unique_ptr<zubrik::host::HostWindow> console_window(const std::string& title) {
  using namespace zubrik::host::posix;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (auto terminal = TerminalWindow::open(STDIN_FILENO, STDOUT_FILENO, title)) return terminal;
  }
  catch_window_signals();
  return std::make_unique<PipeWindow>(STDIN_FILENO, STDOUT_FILENO, isatty(STDIN_FILENO) == 1);
}

}  // namespace

int main(int, char** arguments) {
  const std::string title = zubrik::console::program_file_name(running_program_path(arguments[0]));
  zubrik::host::posix::PosixFiles files;
  const std::unique_ptr<zubrik::host::HostWindow> window = console_window(title);
  zubrik::host::posix::PosixProcess process;
  zubrik::host::Host host{files, *window, process};
  return zubrik::console::program_start(host, zubrik::conversion::conversion_run);
}
