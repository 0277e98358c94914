// Operating-system services on POSIX: the console's window (the terminal window when
// standard input and output are terminals, the pipe window otherwise), the program's
// path, the local clock, message boxes on standard error, the fault handler.
#pragma once

#include "host/host_process.h"
#include "host/posix/code_page.h"
#include "host/posix/typed_spellings.h"

namespace zubrik::host::posix {

class PosixProcess final : public HostProcess {
 public:
  // `spellings`: where the console's window notes the characters typed, for the file
  // system.
  explicit PosixProcess(TypedSpellings& spellings);

  // POSIX shows no dialogs of its own; a transcript reader that goes away must not end
  // the run with SIGPIPE, so that signal is ignored instead.
  void suppress_system_error_dialogs() override;
  std::string program_path() override;
  WindowOpening open_console_window(std::string_view title) override;
  void install_fault_handler(const FaultWatch& watch, std::string_view title) override;
  void remove_fault_handler() override;
  void reset_floating_point() override;
  LocalTime local_time() override;
  void message_box(std::string_view caption, std::string_view text, MessageIcon icon) override;

 private:
  CodePageConverter to_locale_;
  CodePageConverter to_utf8_;
  TypedSpellings& spellings_;
};

}  // namespace zubrik::host::posix
