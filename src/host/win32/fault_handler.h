// The last-resort fault handler on Windows, through SetUnhandledExceptionFilter: on a
// fault no operation handles it shows "続行不可能なエラーが発生しました Zubrik01 [20行]"
// in a system-modal box captioned with the console window's current title, writes the
// fault record (XMODL, XLINE, XMODE, XRTL, XADDR, XCODE) into the registry, and leaves
// the fault to the system's default handling, which ends the program. No run end: output
// files keep what was written and get no end-of-file byte.
#pragma once

#include <string_view>

#include "host/host_process.h"
#include "host/win32/registry_settings.h"

namespace zubrik::host::win32 {

// `title`: the caption while the console window does not exist (CP932).
void install_fault_handler(const FaultWatch& watch, std::string_view title,
                           RegistrySettings& settings);
void remove_fault_handler();

}  // namespace zubrik::host::win32
