// The last-resort fault handler on POSIX: SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT,
// on an alternate stack. It gives the terminal back, writes the fault text
// "続行不可能なエラーが発生しました Zubrik01 [20行]" to standard error, writes the fault
// record into the per-user settings store, and leaves the signal to its default action.
// No run end: output files keep what was written and get no end-of-file byte.
//
// Inside the handler only async-signal-safe calls are made (open, read, write, rename,
// mkdir, close, sigaction, raise); every text it needs is prepared when it is installed.
#pragma once

#include <string>
#include <string_view>

#include "host/host_process.h"

namespace zubrik::host::posix {

void install_fault_handler(const FaultWatch& watch, std::string_view caption_utf8,
                           const std::string& settings_path);
void remove_fault_handler();

}  // namespace zubrik::host::posix
