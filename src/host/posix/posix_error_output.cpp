#include "host/posix/posix_error_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "host/posix/batch_interruptions.h"

namespace zubrik::host::posix {

bool PosixErrorOutput::is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

int PosixErrorOutput::columns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void PosixErrorOutput::write(std::string_view text) {
  // Nothing to do when standard error refuses: there is no other place to say so.
  if (given_up_) return;
  given_up_ = write_letting_interruptions_in(STDERR_FILENO, text) == WriteEnd::given_up;
}

}  // namespace zubrik::host::posix
