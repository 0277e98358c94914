// The full path of the running program's own file, however long.
#pragma once

#include <optional>
#include <string>

namespace zubrik::host::win32 {

// None where the system cannot say (each caller has its own fallback name).
std::optional<std::wstring> own_program_path();

}  // namespace zubrik::host::win32
