// Operating-system services of the program start on POSIX.
#pragma once

#include "host/host_process.h"

namespace zubrik::host::posix {

class PosixProcess final : public HostProcess {
 public:
  // POSIX shows no dialogs of its own; a transcript reader that goes away must not end
  // the run with SIGPIPE, so that signal is ignored instead.
  void suppress_system_error_dialogs() override;
  void reset_floating_point() override;
};

}  // namespace zubrik::host::posix
