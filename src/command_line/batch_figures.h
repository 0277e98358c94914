// The batch's lines on standard error that are made of figures: the progress line,
// redrawn in place while the batch runs, and the summary that ends it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zubrik::command_line {

struct ProgressFigures {
  std::size_t files_done = 0;
  std::size_t files = 0;
  std::uint64_t records_done = 0;
  std::uint64_t records = 0;  // known or estimated for the whole batch
  std::uint64_t elapsed_ns = 0;
};

// `program` begins each line: "zubrik01".
//
// "zubrik01: 3/16 files, 41200/102400 records, 25300 records/s, 0:02 left", cut to
// `columns` - 1 characters when the width is known (a line that filled the last column
// would wrap on some terminals, and a redraw from the line start would then miss it).
std::string progress_line(std::string_view program, const ProgressFigures& figures, int columns);

struct BatchTotals {
  std::size_t converted = 0;
  std::size_t failed = 0;
  std::size_t not_converted = 0;  // not started: the batch was interrupted
  std::uint64_t records = 0;
  std::uint64_t cells = 0;
  std::uint64_t bytes = 0;
  std::uint64_t elapsed_ns = 0;
};

// "zubrik01: 15 files converted, 1 failed; 102400 records, 9871200 cells, 123456789 bytes
// in 2.31 s", with ", 2 not converted" after the failed ones when there are such; ends
// with a line end.
std::string summary_line(std::string_view program, const BatchTotals& totals);

}  // namespace zubrik::command_line
