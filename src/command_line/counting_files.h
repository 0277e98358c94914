// The host's files with a count of the bytes written through them: a conversion's
// outcome tells how many bytes its four outputs took, whatever the channels buffer.
#pragma once

#include <cstdint>

#include "host/host_files.h"

namespace zubrik::command_line {

class CountingFiles final : public host::HostFiles {
 public:
  explicit CountingFiles(host::HostFiles& files) : files_(files) {}

  std::uint64_t bytes_written() const { return bytes_written_; }

  bool has_drives() const override { return files_.has_drives(); }
  host::HostResult<host::FileHandle> open_for_reading(std::string_view name) override {
    return files_.open_for_reading(name);
  }
  host::HostResult<host::FileHandle> create_new(std::string_view name) override {
    return files_.create_new(name);
  }
  host::HostResult<std::uint64_t> length(host::FileHandle file) override {
    return files_.length(file);
  }
  host::HostResult<std::size_t> read_at(host::FileHandle file, std::uint64_t offset, char* buffer,
                                        std::size_t size) override {
    return files_.read_at(file, offset, buffer, size);
  }
  host::HostResult<bool> write(host::FileHandle file, std::string_view bytes) override {
    host::HostResult<bool> written = files_.write(file, bytes);
    if (written.ok) bytes_written_ += bytes.size();
    return written;
  }
  void close(host::FileHandle file) override { files_.close(file); }

 private:
  host::HostFiles& files_;
  std::uint64_t bytes_written_ = 0;
};

}  // namespace zubrik::command_line
