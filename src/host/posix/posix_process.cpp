#include "host/posix/posix_process.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cfenv>
#include <climits>
#include <csignal>
#include <ctime>
#include <new>

#include "host/posix/fault_handler.h"
#include "host/posix/pipe_window.h"
#include "host/posix/settings_file.h"
#include "host/posix/terminal_window.h"
#include "host/posix/window_signals.h"
#include "host/posix/write_all.h"

namespace zubrik::host::posix {
namespace {

bool is_open(int descriptor) { return fcntl(descriptor, F_GETFD) != -1; }

}  // namespace

PosixProcess::PosixProcess(TypedSpellings& spellings)
    : to_locale_(locale_character_set(), "CP932"),
      to_utf8_("UTF-8", "CP932"),
      spellings_(spellings) {}

// What POSIX has in place of those dialogs are signals that end the program where a
// request could come back refused: a write to a closed pipe (SIGPIPE) and a write past
// the file-size limit (SIGXFSZ). Ignored, the write fails with EPIPE or EFBIG, and a
// refused output write becomes the run-time error it is (EFBIG: the disk is full).
void PosixProcess::suppress_system_error_dialogs() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

// In CP932, like every text of the program.
std::string PosixProcess::program_path() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string utf8 =
      length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "zubrik01";
  CodePageConverter to_cp932("CP932", "UTF-8");
  return to_cp932.convert(utf8).value_or("zubrik01");
}

WindowOpening PosixProcess::open_console_window(std::string_view title) {
  // The window shows on standard output: without it there is no window to open.
  if (!is_open(STDIN_FILENO) || !is_open(STDOUT_FILENO)) {
    return {nullptr, StartupFailure::window_kind_not_registered};
  }
  try {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      if (auto terminal = TerminalWindow::open(
              STDIN_FILENO, STDOUT_FILENO, to_locale_.convert_replacing(title, '?'), spellings_)) {
        return {std::move(terminal), StartupFailure::none};
      }
    }
    catch_window_signals();
    return {std::make_unique<PipeWindow>(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO,
                                         isatty(STDIN_FILENO) == 1, spellings_),
            StartupFailure::none};
  } catch (const std::bad_alloc&) {
    return {nullptr, StartupFailure::window_not_created};
  }
}

void PosixProcess::install_fault_handler(const FaultWatch& watch, std::string_view title) {
  posix::install_fault_handler(watch, to_utf8_.convert_replacing(title, '?'), user_settings_path());
}

void PosixProcess::remove_fault_handler() { posix::remove_fault_handler(); }

// The default environment of x86-64: round to nearest, 64-bit x87 significand, every
// exception masked, no flag raised.
void PosixProcess::reset_floating_point() { std::fesetenv(FE_DFL_ENV); }

LocalTime PosixProcess::local_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

// No dialogs on POSIX: the caption and the text on standard error, one line each end.
void PosixProcess::message_box(std::string_view caption, std::string_view text, MessageIcon) {
  std::string line = to_locale_.convert_replacing(caption, '?') + ": ";
  for (const char c : to_locale_.convert_replacing(text, '?')) {
    if (c != '\r') line += c;
  }
  line += '\n';
  write_all(STDERR_FILENO, line);
}

}  // namespace zubrik::host::posix
