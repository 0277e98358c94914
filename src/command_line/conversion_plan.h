// The sizing pass of a file converted on several threads (parallel_conversion.h): every
// range of records (record_ranges.h) read as its run will read it, through a view of the
// input of its own (range_input.h), and each record sized (record_sizes.h), the ranges on
// the threads given; then the readings held against the item-count scan's, so that the
// ranges' runs convert the records the count was found from.
//
//   a record that gets no sizes   the ranges behind its range are left out, and its range
//                                 goes on to the input's end: its run meets the failure,
//                                 or else converts the rest, as the serial run would
//   another reading than the      no plan: the file is converted serially, and the
//   scan's, a refused read, a     serial run meets what it meets
//   stop
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line/item_count_scan.h"
#include "command_line/record_ranges.h"
#include "command_line/record_sizes.h"
#include "host/host.h"

namespace zubrik::command_line {

struct RangePlan {
  InputRange input;
  std::uint64_t records_before = 0;  // the records of the ranges before it
  std::uint64_t records = 0;         // its own, as they were read
  // What its records add to each output; for a range to the end, room enough for them
  // (its records up to the one that got no sizes, and the most that one can add).
  OutputBytes bytes{};
  LengthsDigest lengths;    // of its records
  bool to_the_end = false;  // holds a record that got no sizes, and every record behind it
};

struct ConversionPlan {
  std::uint64_t header_end = 0;
  std::vector<RangePlan> ranges;  // in their order, adjoining
};

// What the sizing pass reads and how.
struct SizingPass {
  host::HostFiles& files;  // the input's, taking reads from several threads
  host::FileHandle input;  // the mesh file, open
  std::string run_name;    // the name the run opens it by
  const ItemCountScan& scan;
  std::int16_t item_count;
  host::HostProcess& process;  // each thread's floating-point environment
  const std::atomic<bool>& stop;
  conversion::JoinKeys keys = conversion::JoinKeys::none;  // the rows' join keys
};

// The plan for `ranges` on `threads` threads; nothing where the file is converted
// serially instead.
std::optional<ConversionPlan> plan_conversion(const SizingPass& pass, const InputRanges& ranges,
                                              unsigned threads);

}  // namespace zubrik::command_line
