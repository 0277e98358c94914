// The file system as the channels see it: open, create, read at an offset, append,
// length, close; and for a file converted on several threads, reserving a file's size,
// writing at an offset and parts of a file mapped into memory. One implementation per
// platform; an in-memory one for unit tests.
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

// A part of a file mapped into the program's memory for writing (HostFiles::map_part):
// `bytes` to `bytes + length` are the file's bytes from the offset asked for. The rest
// is the host's, for unmapping it.
struct MappedPart {
  char* bytes = nullptr;
  std::size_t length = 0;
  void* mapping = nullptr;
  std::size_t mapping_length = 0;
};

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
  // from there. Asked after append_part took part of its bytes (so a host that keeps
  // append_part all or nothing and has no write_at may leave this refusing), and to end a
  // file written at offsets where its conversion ended.
  virtual HostResult<bool> cut_back(FileHandle /*file*/, std::uint64_t /*length*/) {
    return HostResult<bool>::refused(SystemError{kNotSupported, 0});
  }

  // Writes `bytes` at `offset`, wherever the file's appends stand, which it does not move;
  // in as few requests as the system takes them. A refusal part way counts in `value` the
  // bytes taken before it. Several threads may write one open file at once, at offsets
  // that do not overlap, and read their inputs meanwhile. A host without it refuses.
  virtual HostResult<std::size_t> write_at(FileHandle /*file*/, std::uint64_t /*offset*/,
                                           std::string_view /*bytes*/) {
    return HostResult<std::size_t>::refused(SystemError{kNotSupported, 0});
  }

  // Reserves `size` bytes on the disk for a file just created, which then has that length
  // (zeros beyond what it held): no write within them can find the disk full. Refused
  // where the file system cannot reserve them, or has no room for them; the file is then
  // as it was.
  virtual HostResult<bool> allocate(FileHandle /*file*/, std::uint64_t /*size*/) {
    return HostResult<bool>::refused(SystemError{kNotSupported, 0});
  }

  // Maps `length` bytes of a file open for writing from `offset` on, all within the
  // length it was given (allocate), so that bytes copied there are the file's bytes there,
  // as written (the system writes them out as it writes the rest); for several threads
  // writing one file, where the writes of one file take turns in the system. Refused
  // where the host maps no files, or cannot map this part now; writes then go through
  // write_at. The part stays mapped until unmap_part, and the file open until then.
  virtual HostResult<MappedPart> map_part(FileHandle /*file*/, std::uint64_t /*offset*/,
                                          std::size_t /*length*/) {
    return HostResult<MappedPart>::refused(SystemError{kNotSupported, 0});
  }
  virtual void unmap_part(const MappedPart& /*part*/) {}

  virtual void close(FileHandle file) = 0;

 protected:
  static constexpr std::uint32_t kNotSupported = 50;  // ERROR_NOT_SUPPORTED
};

}  // namespace zubrik::host
