// Standard error as the command line uses it: failure lines, the progress line (only on a
// terminal) and the summary.
#pragma once

#include <string_view>

namespace zubrik::host {

class HostErrorOutput {
 public:
  virtual ~HostErrorOutput() = default;

  // Whether standard error is a terminal, where a line may be redrawn in place.
  virtual bool is_terminal() = 0;

  // The terminal's width in columns; 0 when it is not known.
  virtual int columns() = 0;

  // Writes all of `text` (bytes of the locale's character set) as it is.
  virtual void write(std::string_view text) = 0;
};

}  // namespace zubrik::host
