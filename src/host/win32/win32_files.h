// The file system on Windows: CreateFileW with the sharing of each channel mode, ReadFile
// at an offset, WriteFile behind what was written. Names are CP932 and may begin with a
// drive letter (the channel table resolves drive numbers first); relative names are taken
// against the current directory. A refusal carries GetLastError's code as it is, both as
// the code the error translation table reads and as the host's own code (APIERR). A name
// of a device (NUL, CON, COM1, ... in any folder) is refused as an invalid name (123).
// The Windows program is the console, converting on one thread: writing at an offset and
// reserving a file's size keep the interface's refusal.
#pragma once

#include "host/host_files.h"

namespace zubrik::host::win32 {

class Win32Files final : public HostFiles {
 public:
  bool has_drives() const override { return true; }
  HostResult<FileHandle> open_for_reading(std::string_view name) override;
  HostResult<FileHandle> create_new(std::string_view name) override;
  HostResult<std::uint64_t> length(FileHandle file) override;
  HostResult<std::size_t> read_at(FileHandle file, std::uint64_t offset, char* buffer,
                                  std::size_t size) override;
  HostResult<bool> write(FileHandle file, std::string_view bytes) override;
  HostResult<std::size_t> append_part(FileHandle file, std::string_view bytes) override;
  HostResult<bool> cut_back(FileHandle file, std::uint64_t length) override;
  void close(FileHandle file) override;
};

}  // namespace zubrik::host::win32
