// Standard error for the command line on Windows (standard_streams.h): once it refuses,
// nothing more is written to it.
#pragma once

#include "host/host_error_output.h"

namespace zubrik::host::win32 {

class Win32ErrorOutput final : public HostErrorOutput {
 public:
  bool is_terminal() override;
  int columns() override;
  void write(std::string_view text) override;

 private:
  bool given_up_ = false;
};

}  // namespace zubrik::host::win32
