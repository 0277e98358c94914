// The host's files with a count of the bytes written through them: a conversion's
// outcome tells how many bytes its four outputs took, whatever the channels buffer.
#pragma once

#include <cstdint>
#include <map>

#include "host/forwarding_files.h"

namespace zubrik::command_line {

class CountingFiles final : public host::ForwardingFiles {
 public:
  explicit CountingFiles(host::HostFiles& files) : ForwardingFiles(files) {}

  // What the files written through here hold now: a cut back counts as the length it
  // leaves.
  std::uint64_t bytes_written() const {
    std::uint64_t total = closed_bytes_;
    for (const auto& [file, bytes] : written_) total += bytes;
    return total;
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
  std::map<host::FileHandle, std::uint64_t> written_;  // per open file written to
  std::uint64_t closed_bytes_ = 0;                     // of the files closed since
};

}  // namespace zubrik::command_line
