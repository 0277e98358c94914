// Writing a whole text to a descriptor, the one way every part of the POSIX host does it:
// the terminal and pipe windows, the message box on standard error, the settings store and
// the fault handler.
#pragma once

#include <string_view>

namespace zubrik::host::posix {

// Writes all of `bytes`: a write interrupted by a signal is made again, a partial write is
// continued with the rest. False when the system refuses the rest or takes nothing (errno
// then says why). Async-signal-safe: only write(2), nothing allocated, so that the fault
// handler can use it.
bool write_all(int descriptor, std::string_view bytes);

}  // namespace zubrik::host::posix
