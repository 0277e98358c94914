// The file system as the channels see it: open, create, read at an offset, append,
// length, close. One implementation per platform; an in-memory one for unit tests.
//
// Names reach the host as bytes of the Japanese Windows code page (CP932); the host turns
// them into its own file names. Refusals come back as values, never as exceptions: the
// channel layer turns them into run-time errors through the error translation table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zubrik::host {

// A refusal by the file system. `code` is the Windows system error code of the same
// meaning (the error translation table is written in those codes); `host_code` is the
// host's own number for it (errno on POSIX), kept for the error record.
struct SystemError {
  std::uint32_t code = 0;
  std::int32_t host_code = 0;
};

template <typename T>
struct HostResult {
  T value{};
  bool ok = true;
  SystemError error{};

  static HostResult refused(SystemError error) { return HostResult{T{}, false, error}; }
};

using FileHandle = std::intptr_t;

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // Whether names may begin with a drive designation that the host resolves; a host
  // without drives gets every name unchanged.
  virtual bool has_drives() const = 0;

  // Opens an existing file for reading; others may go on reading and writing it.
  virtual HostResult<FileHandle> open_for_reading(std::string_view name) = 0;

  // Creates a new, empty file for writing; fails when the name exists (a symbolic link
  // included). Others may only read it while it is open.
  virtual HostResult<FileHandle> create_new(std::string_view name) = 0;

  virtual HostResult<std::uint64_t> length(FileHandle file) = 0;

  // Reads up to `size` bytes at `offset`; 0 bytes means the file has no more to give.
  virtual HostResult<std::size_t> read_at(FileHandle file, std::uint64_t offset, char* buffer,
                                          std::size_t size) = 0;

  // Appends all of `bytes` behind what was written before, in one request to the system.
  virtual HostResult<bool> write(FileHandle file, std::string_view bytes) = 0;

  // Appends as much of `bytes` as the system takes, in as few requests as it takes them
  // (a buffer of held-back output). A refusal part way leaves what was taken before it in
  // the file, and `value` counts those bytes (on success, all of them). A host whose write
  // is all or nothing may leave this as it is: it then counts none on a refusal.
  virtual HostResult<std::size_t> append_part(FileHandle file, std::string_view bytes) {
    const HostResult<bool> written = write(file, bytes);
    if (!written.ok) return HostResult<std::size_t>::refused(written.error);
    return {bytes.size()};
  }

  // Cuts a file being written back to its first `length` bytes; the next write goes on
  // from there. Asked only after append_part took part of its bytes, so a host that keeps
  // append_part all or nothing may leave this refusing.
  virtual HostResult<bool> cut_back(FileHandle /*file*/, std::uint64_t /*length*/) {
    constexpr std::uint32_t kNotSupported = 50;  // ERROR_NOT_SUPPORTED
    return HostResult<bool>::refused(SystemError{kNotSupported, 0});
  }

  virtual void close(FileHandle file) = 0;
};

}  // namespace zubrik::host
