#include "host/posix/posix_process.h"

#include <cfenv>
#include <csignal>

namespace zubrik::host::posix {

void PosixProcess::suppress_system_error_dialogs() { std::signal(SIGPIPE, SIG_IGN); }

// The default environment of x86-64: round to nearest, 64-bit x87 significand, every
// exception masked, no flag raised.
void PosixProcess::reset_floating_point() { std::fesetenv(FE_DFL_ENV); }

}  // namespace zubrik::host::posix
