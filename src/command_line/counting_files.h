// The host's files with a count of the bytes written through them: a conversion's
// outcome tells how many bytes its four outputs took, whatever the channels buffer.
#pragma once

#include <cstdint>
#include <map>

#include "host/host_files.h"

namespace zubrik::command_line {

class CountingFiles final : public host::HostFiles {
 public:
  explicit CountingFiles(host::HostFiles& files) : files_(files) {}

  // What the files written through here hold now: a cut back counts as the length it
  // leaves.
  std::uint64_t bytes_written() const {
    std::uint64_t total = closed_bytes_;
    for (const auto& [file, bytes] : written_) total += bytes;
    return total;
  }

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
    if (written.ok) written_[file] += bytes.size();
    return written;
  }
  host::HostResult<std::size_t> append_part(host::FileHandle file,
                                            std::string_view bytes) override {
    host::HostResult<std::size_t> taken = files_.append_part(file, bytes);
    written_[file] += taken.value;
    return taken;
  }
  host::HostResult<bool> cut_back(host::FileHandle file, std::uint64_t length) override {
    host::HostResult<bool> cut = files_.cut_back(file, length);
    if (cut.ok) written_[file] = length;
    return cut;
  }
  void close(host::FileHandle file) override {
    files_.close(file);
    const auto open = written_.find(file);
    if (open == written_.end()) return;
    closed_bytes_ += open->second;
    written_.erase(open);
  }

 private:
  host::HostFiles& files_;
  std::map<host::FileHandle, std::uint64_t> written_;  // per open file written to
  std::uint64_t closed_bytes_ = 0;                     // of the files closed since
};

}  // namespace zubrik::command_line
