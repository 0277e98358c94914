// A file's record lengths made from runs of equal records, for the item count's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/item_count_finder.h"

namespace zubrik::testing {

// `count` records of `bytes` bytes.
struct RecordRun {
  std::size_t bytes;
  int count;
};

// The runs one after the other, the first record on line 2 (after the header line).
inline conversion::RecordLengths records_of(const std::vector<RecordRun>& runs) {
  conversion::RecordLengths records;
  std::int64_t line = 2;
  for (const RecordRun& run : runs) {
    for (int i = 0; i < run.count; ++i) records.add(line++, run.bytes);
  }
  return records;
}

}  // namespace zubrik::testing
