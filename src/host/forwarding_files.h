// A file system that hands every request on to another. The file systems that watch what
// passes through (a conversion's byte count, a test's record of write requests) derive
// from it and take over only the requests they watch.
#pragma once

#include "host/host_files.h"

namespace zubrik::host {

class ForwardingFiles : public HostFiles {
 public:
  explicit ForwardingFiles(HostFiles& files) : files_(files) {}

  bool has_drives() const override { return files_.has_drives(); }
  HostResult<FileHandle> open_for_reading(std::string_view name) override {
    return files_.open_for_reading(name);
  }
  HostResult<FileHandle> create_new(std::string_view name) override {
    return files_.create_new(name);
  }
  HostResult<std::uint64_t> length(FileHandle file) override { return files_.length(file); }
  HostResult<std::size_t> read_at(FileHandle file, std::uint64_t offset, char* buffer,
                                  std::size_t size) override {
    return files_.read_at(file, offset, buffer, size);
  }
  HostResult<bool> write(FileHandle file, std::string_view bytes) override {
    return files_.write(file, bytes);
  }
  HostResult<std::size_t> append_part(FileHandle file, std::string_view bytes) override {
    return files_.append_part(file, bytes);
  }
  HostResult<bool> cut_back(FileHandle file, std::uint64_t length) override {
    return files_.cut_back(file, length);
  }
  HostResult<std::size_t> write_at(FileHandle file, std::uint64_t offset,
                                   std::string_view bytes) override {
    return files_.write_at(file, offset, bytes);
  }
  HostResult<bool> allocate(FileHandle file, std::uint64_t size) override {
    return files_.allocate(file, size);
  }
  HostResult<MappedPart> map_part(FileHandle file, std::uint64_t offset,
                                  std::size_t length) override {
    return files_.map_part(file, offset, length);
  }
  void unmap_part(const MappedPart& part) override { files_.unmap_part(part); }
  void close(FileHandle file) override { files_.close(file); }

 protected:
  HostFiles& files_;
};

}  // namespace zubrik::host
