#include "host/win32/own_program.h"

#include <windows.h>

namespace zubrik::host::win32 {

// GetModuleFileNameW cuts a path that does not fit without saying so, other than by
// filling the buffer: it is asked again with twice the room until the path is shorter.
std::optional<std::wstring> own_program_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace zubrik::host::win32
