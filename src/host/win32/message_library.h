// The message library on Windows: zubrik01msg.dll, loaded from a full path only, with the
// search restricted to the DLL's own folder and System32 for what it depends on, so no
// code is ever taken from the current directory or the PATH.
#pragma once

#include "host/host_message_library.h"

namespace zubrik::host::win32 {

class Win32MessageLibrary final : public HostMessageLibrary {
 public:
  std::string_view file_name() const override { return "zubrik01msg.dll"; }
  char path_separator() const override { return '\\'; }
  // A drive letter with its root (C:\...), or a UNC path (\\server\share\...).
  bool is_absolute(std::string_view folder) const override;
  std::optional<std::string> text(std::string_view path, std::uint16_t error_number,
                                  std::size_t buffer_size) override;
};

}  // namespace zubrik::host::win32
