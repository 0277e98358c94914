// The input file of one command-line conversion, opened once: the item-count scan and the
// conversion run read the same open file, so that a file replaced, grown or cut between
// them can never give the run another file than the one counted (a change within the open
// file is the reading check's to see, reading_check.h). Reads are at offsets, so the two
// readings share the open file without disturbing each other.
//
//   opening   the first opening by either name (the FILE given, and the base name +
//             ".txt" that the run's step 15 opens, which differ in letter case for a
//             FILE.TXT) opens the FILE given; every later one gets that open file
//   closing   through here leaves the file open for the next reading; it is closed
//             when this goes
//   header    for a file without a header line the run is given an empty header line
//             "\r\n" in front of the file's bytes, for its step 16 to skip
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "host/forwarding_files.h"

namespace zubrik::command_line {

class InputOpenedOnce final : public host::ForwardingFiles {
 public:
  InputOpenedOnce(host::HostFiles& files, std::string_view given_name, std::string_view run_name)
      : ForwardingFiles(files), given_name_(given_name), run_name_(run_name) {}
  ~InputOpenedOnce() override {
    if (input_) files_.close(*input_);
  }
  InputOpenedOnce(const InputOpenedOnce&) = delete;
  InputOpenedOnce& operator=(const InputOpenedOnce&) = delete;

  // From now on the file reads with an empty header line in front of its first line.
  void put_empty_header_line_in_front() { in_front_ = kEmptyHeaderLine; }

  host::HostResult<host::FileHandle> open_for_reading(std::string_view name) override {
    if (name != given_name_ && name != run_name_) return files_.open_for_reading(name);
    if (!input_) {
      const host::HostResult<host::FileHandle> opened = files_.open_for_reading(given_name_);
      if (!opened.ok) return opened;
      input_ = opened.value;
    }
    return {*input_};
  }

  host::HostResult<std::uint64_t> length(host::FileHandle file) override {
    host::HostResult<std::uint64_t> length = files_.length(file);
    if (length.ok && file == input_) length.value += in_front_.size();
    return length;
  }

  host::HostResult<std::size_t> read_at(host::FileHandle file, std::uint64_t offset, char* buffer,
                                        std::size_t size) override {
    if (file != input_ || in_front_.empty()) return files_.read_at(file, offset, buffer, size);
    std::size_t given = 0;
    if (offset < in_front_.size()) {
      given = std::min(size, in_front_.size() - static_cast<std::size_t>(offset));
      std::memcpy(buffer, in_front_.data() + offset, given);
      if (given == size) return {given};
    }
    const std::uint64_t file_offset = offset + given - in_front_.size();
    host::HostResult<std::size_t> read =
        files_.read_at(file, file_offset, buffer + given, size - given);
    if (read.ok) read.value += given;
    return read;
  }

  void close(host::FileHandle file) override {
    if (file != input_) files_.close(file);
  }

 private:
  static constexpr std::string_view kEmptyHeaderLine = "\r\n";

  std::string given_name_;
  std::string run_name_;
  std::optional<host::FileHandle> input_;
  std::string_view in_front_;
};

}  // namespace zubrik::command_line
