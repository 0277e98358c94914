// The reading check (reading_check.h) of one range's run: its lines held against the
// item-count scan's as the serial run's are, the range's records numbered as the file's,
// and, once the run has read the range to its end, its records against the sizing
// pass's reading of them. Line 1 is the prologue's to look at, as the serial run reads it
// once: a range's run reads it again and converts nothing of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "command_line/conversion_plan.h"
#include "command_line/reading_check.h"

namespace zubrik::command_line {

class RangeReadingCheck final : public textio::LineWatch {
 public:
  // `header_line`: whether line 1 is looked at (the prologue's run).
  enum class HeaderLine : bool { passed_over, looked_at };
  RangeReadingCheck(const ItemCountScan& scan, const RangePlan& range, HeaderLine header_line);

  // Throws core::BreakRequested at the first line that differs, as the serial check.
  void line_read(int channel, std::string_view line) override;

  // For a run that read its range to the end: whether it found the records sized, in
  // number and lengths. Records missing are told as the serial check tells them at the
  // file's end, `records_before` those the ranges before read.
  void check_the_end();

  const std::optional<ReadingChange>& change() const { return change_; }
  // The range's records read.
  std::uint64_t records() const { return lines_read_ > 0 ? lines_read_ - 1 : 0; }

 private:
  [[noreturn]] void changed(ReadingChange change);
  // The file's line of the run's line `line` (its header line 1).
  std::int64_t file_line(std::int64_t line) const;

  const ItemCountScan& scan_;
  const RangePlan& range_;
  HeaderLine header_line_;
  std::optional<std::int64_t> common_length_;
  std::int64_t lines_read_ = 0;  // by the run, its header line included
  LengthsDigest lengths_;
  std::optional<ReadingChange> change_;
};

}  // namespace zubrik::command_line
