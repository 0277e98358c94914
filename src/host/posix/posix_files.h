// The file system on POSIX: open(2), pread(2), write(2), pwrite(2), fallocate(2), mmap(2); names converted from CP932 to
// UTF-8, each character as it was typed (typed_spellings.h), so a typed name opens and
// creates exactly the files of that name; relative names taken against the current
// working directory. The full name's limit is measured in CP932, as on Windows.
#pragma once

#include "host/host_files.h"
#include "host/posix/code_page.h"
#include "host/posix/typed_spellings.h"

namespace zubrik::host::posix {

class PosixFiles final : public HostFiles {
 public:
  // `spellings`: the characters the windows noted as typed, which names are opened with.
  explicit PosixFiles(TypedSpellings& spellings);

  bool has_drives() const override { return false; }
  HostResult<FileHandle> open_for_reading(std::string_view name) override;
  HostResult<FileHandle> create_new(std::string_view name) override;
  HostResult<std::uint64_t> length(FileHandle file) override;
  HostResult<std::size_t> read_at(FileHandle file, std::uint64_t offset, char* buffer,
                                  std::size_t size) override;
  HostResult<bool> write(FileHandle file, std::string_view bytes) override;
  HostResult<std::size_t> append_part(FileHandle file, std::string_view bytes) override;
  HostResult<bool> cut_back(FileHandle file, std::uint64_t length) override;
  HostResult<std::size_t> write_at(FileHandle file, std::uint64_t offset,
                                   std::string_view bytes) override;
  HostResult<bool> allocate(FileHandle file, std::uint64_t size) override;
  HostResult<MappedPart> map_part(FileHandle file, std::uint64_t offset,
                                  std::size_t length) override;
  void unmap_part(const MappedPart& part) override;
  void close(FileHandle file) override;

 private:
  HostResult<FileHandle> open_name(std::string_view name, int flags);

  CodePageConverter name_converter_;  // the typed characters (UTF-32LE) to UTF-8
  CodePageConverter to_cp932_;        // the working directory's name, for the limit
  TypedSpellings& spellings_;
};

}  // namespace zubrik::host::posix
