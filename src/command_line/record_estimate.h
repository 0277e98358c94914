// How many records a batch's file holds, told before it is converted, for the progress
// line's total: the header's line count when the header has the unified layout, else the
// file's length over the length of its first record line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zubrik::command_line {

// Enough of a file's start to hold its header line and its first record.
inline constexpr std::size_t kEstimateBytes = 4096;

// `start` is the file's first bytes (up to kEstimateBytes), `length` its whole length.
std::uint64_t estimated_records(std::string_view start, std::uint64_t length);

}  // namespace zubrik::command_line
