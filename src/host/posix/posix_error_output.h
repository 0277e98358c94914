// Standard error for the command line on POSIX.
#pragma once

#include "host/host_error_output.h"

namespace zubrik::host::posix {

class PosixErrorOutput final : public HostErrorOutput {
 public:
  bool is_terminal() override;
  int columns() override;
  void write(std::string_view text) override;
};

}  // namespace zubrik::host::posix
