// A file system for the micro benchmarks: one input file held in memory, and output
// files whose writes are counted and thrown away, so that a benchmark measures the
// program's own work on an item and none of the kernel's.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/host_files.h"

namespace zubrik::bench {

class BenchFiles final : public host::HostFiles {
 public:
  static constexpr host::FileHandle kInput = 1;
  static constexpr host::FileHandle kOutput = 2;

  explicit BenchFiles(std::string input = {}) : input_(std::move(input)) {}

  bool has_drives() const override { return false; }
  host::HostResult<host::FileHandle> open_for_reading(std::string_view) override {
    return {kInput};
  }
  host::HostResult<host::FileHandle> create_new(std::string_view) override { return {kOutput}; }
  host::HostResult<std::uint64_t> length(host::FileHandle) override { return {input_.size()}; }
  host::HostResult<std::size_t> read_at(host::FileHandle, std::uint64_t offset, char* buffer,
                                        std::size_t size) override {
    if (offset >= input_.size()) return {0};
    const std::size_t got = std::min<std::size_t>(size, input_.size() - offset);
    std::memcpy(buffer, input_.data() + offset, got);
    return {got};
  }
  host::HostResult<bool> write(host::FileHandle, std::string_view bytes) override {
    if (copy_into_buffer) copy(bytes);
    written_bytes += bytes.size();
    ++write_calls;
    // The result is read from a member: built in place, GCC stores its two bools as a
    // 16-bit word and loads them back as 64 bits, a failed store-to-load forwarding that
    // cost more than the whole print item it stands for.
    return written_;
  }
  void close(host::FileHandle) override {}

  std::size_t written_bytes = 0;
  std::size_t write_calls = 0;
  // Each write copied into a 64 KiB buffer that is emptied when full, as a buffered
  // writer copies its items, reading them back from where they were just formed.
  bool copy_into_buffer = false;

 private:
  static constexpr std::size_t kBufferSize = 65536;

  void copy(std::string_view bytes) {
    if (bytes.size() > kBufferSize - buffer_fill_) buffer_fill_ = 0;
    if (bytes.size() > kBufferSize) return;
    std::memcpy(buffer_.get() + buffer_fill_, bytes.data(), bytes.size());
    buffer_fill_ += bytes.size();
  }

  std::unique_ptr<char[]> buffer_{new char[kBufferSize]};
  std::size_t buffer_fill_ = 0;
  host::HostResult<bool> written_{true};
  std::string input_;
};

}  // namespace zubrik::bench
