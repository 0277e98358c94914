// The input of one range's run (parallel_conversion.h): the mesh file as if it held its
// header line and that range's records alone. Its length is the header line's and the
// range's; reads at its offsets are reads of the header line, then of the range; beyond
// its end it has nothing more to give, as a file at its end. Every other file, and
// every other request, passes through.
//
// Several runs read through views of their own at once: the file beneath must take reads
// from several threads (the input opened once, on the host's files).
#pragma once

#include <algorithm>

#include "command_line/record_ranges.h"
#include "host/forwarding_files.h"

namespace zubrik::command_line {

class RangeInput final : public host::ForwardingFiles {
 public:
  // `input`: the mesh file, open through `files`, whose header line ends at `header_end`.
  RangeInput(host::HostFiles& files, host::FileHandle input, std::uint64_t header_end,
             InputRange range)
      : ForwardingFiles(files), input_(input), header_end_(header_end), range_(range) {}

  host::HostResult<std::uint64_t> length(host::FileHandle file) override {
    if (file != input_) return files_.length(file);
    const host::HostResult<std::uint64_t> real = files_.length(file);
    if (!real.ok) return real;
    return {view_length()};
  }

  host::HostResult<std::size_t> read_at(host::FileHandle file, std::uint64_t offset, char* buffer,
                                        std::size_t size) override {
    if (file != input_) return files_.read_at(file, offset, buffer, size);
    if (offset < header_end_) {
      return files_.read_at(file, offset, buffer,
                            static_cast<std::size_t>(std::min<std::uint64_t>(size, header_end_ - offset)));
    }
    const std::uint64_t end = view_length();
    if (offset >= end) return {0};
    const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(size, end - offset));
    return files_.read_at(file, range_.start + (offset - header_end_), buffer, part);
  }

 private:
  std::uint64_t view_length() const { return header_end_ + (range_.end - range_.start); }

  host::FileHandle input_;
  std::uint64_t header_end_;
  InputRange range_;
};

}  // namespace zubrik::command_line
