// How many threads one file of the command line may be converted on, and from what size
// of file on that pays (parallel_conversion.h).
//
// A batch converts --jobs files at once (one per processor without it); each file gets an
// equal share of the jobs: all of them for a file alone, none beyond its own for a batch
// of at least as many files as jobs, where the files themselves keep every processor busy.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zubrik::command_line {

// Below this many bytes of input a file is converted on one thread: about 4400 records
// of 15 items, a tenth of a second's conversion, where the threads' own start and the
// sizing pass would take much of what they gain.
inline constexpr std::uint64_t kLeastInputBytesOnThreads = std::uint64_t{1} << 20;
// A range of records is at least this long: each costs its run's header steps again.
inline constexpr std::uint64_t kLeastRangeBytes = std::uint64_t{1} << 18;
// Ranges per thread: the threads take them in order, so that one whose ranges hold more
// cells to write does not leave the others idle at the end.
inline constexpr unsigned kRangesPerThread = 3;
// The part of an output mapped at once for a range's bytes (range_outputs.h): each part
// mapped and unmapped costs every thread of the process a moment, so parts are large.
inline constexpr std::size_t kMappedPartBytes = std::size_t{64} << 20;

struct FileThreads {
  unsigned threads = 1;  // 1: the serial run, as for every file of a large batch
  std::uint64_t least_input_bytes = kLeastInputBytesOnThreads;
  std::uint64_t least_range_bytes = kLeastRangeBytes;
  std::size_t mapped_part_bytes = kMappedPartBytes;
};

// The threads for each file of a batch of `files` files converted `jobs` at once.
inline unsigned threads_per_file(unsigned jobs, std::size_t files) {
  const std::size_t at_once = std::max<std::size_t>(1, std::min<std::size_t>(jobs, files));
  return std::max(1u, static_cast<unsigned>(jobs / at_once));
}

}  // namespace zubrik::command_line
