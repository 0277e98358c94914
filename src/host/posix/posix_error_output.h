// Standard error for the command line on POSIX. While a batch catches its interruptions,
// a write waits for a reader that has stopped reading only until an interruption comes:
// then what is left is given up, and nothing more is written to standard error.
#pragma once

#include "host/host_error_output.h"

namespace zubrik::host::posix {

class PosixErrorOutput final : public HostErrorOutput {
 public:
  bool is_terminal() override;
  int columns() override;
  void write(std::string_view text) override;

 private:
  bool given_up_ = false;
};

}  // namespace zubrik::host::posix
