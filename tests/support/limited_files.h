// A file system whose files may each hold only so many bytes, as a file-size limit or a
// disk of their own allows: a write that would pass it is refused as on a full disk, and a
// part write takes what fits before it is refused. A cut back gives the bytes back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/forwarding_files.h"

namespace zubrik::testing {

class LimitedFiles final : public host::ForwardingFiles {
 public:
  explicit LimitedFiles(host::HostFiles& files) : ForwardingFiles(files) {}

  std::map<std::string, std::uint64_t> limits;  // by name; a file without one has none
  std::vector<std::string> refused_writes;      // the file of every refused write, in order

  host::HostResult<host::FileHandle> create_new(std::string_view name) override {
    const host::HostResult<host::FileHandle> created = files_.create_new(name);
    if (created.ok) files_of_[created.value] = {std::string(name), 0};
    return created;
  }
  host::HostResult<bool> write(host::FileHandle file, std::string_view bytes) override {
    if (room(file) < bytes.size()) return refuse<bool>(file);
    const host::HostResult<bool> written = files_.write(file, bytes);
    if (written.ok) held(file) += bytes.size();
    return written;
  }
  host::HostResult<std::size_t> append_part(host::FileHandle file, std::string_view bytes) override {
    const std::uint64_t room = this->room(file);
    if (room >= bytes.size()) {
      const host::HostResult<std::size_t> taken = files_.append_part(file, bytes);
      held(file) += taken.value;
      return taken;
    }
    const host::HostResult<std::size_t> taken =
        files_.append_part(file, bytes.substr(0, static_cast<std::size_t>(room)));
    held(file) += taken.value;
    refused_writes.push_back(files_of_[file].name);
    return {taken.value, false, kFull};
  }
  host::HostResult<bool> cut_back(host::FileHandle file, std::uint64_t length) override {
    const host::HostResult<bool> cut = files_.cut_back(file, length);
    if (cut.ok && length < held(file)) held(file) = length;
    return cut;
  }

 private:
  static constexpr host::SystemError kFull{112, 28};  // ERROR_DISK_FULL, ENOSPC

  struct File {
    std::string name;
    std::uint64_t held = 0;  // bytes in the file
  };

  std::uint64_t& held(host::FileHandle file) { return files_of_[file].held; }
  std::uint64_t room(host::FileHandle file) {
    const auto found = files_of_.find(file);
    if (found == files_of_.end() || !limits.contains(found->second.name)) return UINT64_MAX;
    const std::uint64_t limit = limits.at(found->second.name);
    return limit > found->second.held ? limit - found->second.held : 0;
  }
  template <typename T>
  host::HostResult<T> refuse(host::FileHandle file) {
    refused_writes.push_back(files_of_[file].name);
    return host::HostResult<T>::refused(kFull);
  }

  std::map<host::FileHandle, File> files_of_;
};

}  // namespace zubrik::testing
