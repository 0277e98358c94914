// A mesh file cut into ranges of whole records, for converting it on several threads:
// where its header line ends, and cut points near equal shares of the records' bytes,
// each just behind a line end. Only the bytes near each cut are read.
//
// A line ends at CR or CR LF, or at LF alone in a file read with LF line ends (the
// channels' rule). A file the item-count scan lets through holds an LF only as a line end
// of its own or behind the CR of one (a file of CR LF lines holds no LF alone, a file of
// LF lines no CR), so the byte behind any LF begins a line. A file whose lines end in CR
// alone has no such byte and is not cut; nor is one whose header line is longer than a
// line may be.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/host_files.h"

namespace zubrik::command_line {

// Bytes of the input as the run reads it, from `start` up to (not including) `end`.
struct InputRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

struct InputRanges {
  std::uint64_t header_end = 0;    // the header line and its line end
  std::vector<InputRange> ranges;  // adjoining, from header_end to the input's length
};

// The input `file`, `length` bytes long, read through `files`: its header line's end and
// up to `count` ranges behind it (fewer where a share holds no line end). Nothing when it
// cannot be cut: no header line end within the longest line, no record behind it, a
// refused read.
std::optional<InputRanges> cut_into_ranges(host::HostFiles& files, host::FileHandle file,
                                           std::uint64_t length, std::size_t count);

}  // namespace zubrik::command_line
