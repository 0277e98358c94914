// The file system of the fault-trigger test build: as the real one, but the 20th write
// request to a file whose name begins with "fault" is an invalid memory access, so tests can
// watch the last-resort fault handler at work; and opening a file whose name begins with
// "slow" first keeps the program busy for 3 s, so tests can type keys while it handles
// no window messages. Never part of the shipped program.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <thread>
#include <unordered_map>

#ifdef _WIN32
#include "host/win32/win32_files.h"
#else
#include "host/posix/posix_files.h"
#endif

namespace zubrik::testing {

class FaultTriggerFiles final : public host::HostFiles {
 public:
#ifdef _WIN32
  FaultTriggerFiles() = default;
#else
  explicit FaultTriggerFiles(host::posix::TypedSpellings& spellings) : files_(spellings) {}
#endif

  bool has_drives() const override { return files_.has_drives(); }
  host::HostResult<host::FileHandle> open_for_reading(std::string_view name) override {
    if (name.substr(0, 4) == "slow") std::this_thread::sleep_for(std::chrono::seconds(3));
    return files_.open_for_reading(name);
  }
  host::HostResult<host::FileHandle> create_new(std::string_view name) override {
    host::HostResult<host::FileHandle> created = files_.create_new(name);
    if (created.ok && name.substr(0, 5) == "fault") watched_[created.value] = 0;
    return created;
  }
  host::HostResult<std::uint64_t> length(host::FileHandle file) override {
    return files_.length(file);
  }
  host::HostResult<std::size_t> read_at(host::FileHandle file, std::uint64_t offset, char* buffer,
                                        std::size_t size) override {
    return files_.read_at(file, offset, buffer, size);
  }
  host::HostResult<bool> write(host::FileHandle file, std::string_view bytes) override {
    watch(file);
    return files_.write(file, bytes);
  }
  host::HostResult<std::size_t> append_part(host::FileHandle file,
                                            std::string_view bytes) override {
    watch(file);
    return files_.append_part(file, bytes);
  }
  host::HostResult<bool> cut_back(host::FileHandle file, std::uint64_t length) override {
    return files_.cut_back(file, length);
  }
  // A closed file is watched no more: its handle may name another file next (a worker
  // converts one file after another).
  void close(host::FileHandle file) override {
    watched_.erase(file);
    files_.close(file);
  }

 private:
  // The 20th write request to a watched file faults.
  void watch(host::FileHandle file) {
    if (const auto watched = watched_.find(file);
        watched != watched_.end() && ++watched->second == 20) {
      // An address no program owns (not null, so a sanitizer build faults the same way).
      volatile int* nowhere = reinterpret_cast<volatile int*>(std::uintptr_t{8});
      asm volatile("" : "+r"(nowhere));  // the compiler cannot see where it points
      *nowhere = 1;
    }
  }

#ifdef _WIN32
  host::win32::Win32Files files_;
#else
  host::posix::PosixFiles files_;
#endif
  std::unordered_map<host::FileHandle, int> watched_;
};

}  // namespace zubrik::testing
