/*
 * Holds the lines of one range's run against what was found earlier in the file. line_read counts
 * each mesh line, compares it and adds a record's length to a digest; the first difference is
 * stored and ends the run by an exception. check_the_end belongs after the last line, as it
 * compares the totals with the range's plan. The scan and the plan are held by reference and must
 * outlive the check.
 */
#include "command_line/range_reading_check.h"

#include "core/run_error.h"

namespace zubrik::command_line {
namespace {

constexpr int kMeshFile = 1;

}  // namespace

RangeReadingCheck::RangeReadingCheck(const ItemCountScan& scan, const RangePlan& range,
                                     HeaderLine header_line)
    : scan_(scan), range_(range), header_line_(header_line) {
  const conversion::RecordLengths& records = scan.records;
  if (records.lengths().size() == 1 && records.other_lengths() == 0) {
    common_length_ = records.lengths()[0].bytes;
  }
}

std::int64_t RangeReadingCheck::file_line(std::int64_t line) const {
  const std::int64_t record = static_cast<std::int64_t>(range_.records_before) + line - 1;
  return scan_.headerless ? record : record + 1;
}

void RangeReadingCheck::line_read(int channel, std::string_view line) {
  if (channel != kMeshFile) return;
  ++lines_read_;
  if (lines_read_ == 1) {
    if (header_line_ == HeaderLine::looked_at && line != scan_.header_line) {
      changed({ReadingChange::Kind::first_line, 1});
    }
    return;
  }
  const std::int64_t record = static_cast<std::int64_t>(range_.records_before) + lines_read_ - 1;
  const auto bytes = static_cast<std::int64_t>(line.size());
  // The bound is the whole file's record count, not the range's: a surplus that stays within the
  // file's count shows only in check_the_end.
  if (record > scan_.records.records()) {
    changed({ReadingChange::Kind::more_records, file_line(lines_read_), bytes,
             scan_.records.records()});
  }
  if (common_length_ && bytes != *common_length_) {
    changed({ReadingChange::Kind::record_length, file_line(lines_read_), bytes, *common_length_});
  }
  lengths_.add(line.size());
}

void RangeReadingCheck::check_the_end() {
  if (change_) return;
  if (records() < range_.records) {
    const std::int64_t records_read = static_cast<std::int64_t>(range_.records_before + records());
    change_ = ReadingChange{ReadingChange::Kind::fewer_records, file_line(lines_read_), 0,
                            scan_.records.records(), records_read};
  } else if (records() != range_.records || !(lengths_ == range_.lengths)) {
    change_ = ReadingChange{ReadingChange::Kind::record_lengths, file_line(lines_read_)};
  }
}

void RangeReadingCheck::changed(ReadingChange change) {
  // Stored before the throw, so that change() can still tell the difference once the exception is
  // caught.
  change_ = change;
  throw core::BreakRequested{};
}

}  // namespace zubrik::command_line
