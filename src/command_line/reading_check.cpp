/*
 * Compares a whole run's input, line by line, with the item-count scan's findings. line_read stops
 * the run at a difference a single line can show; check_the_end finds what needs the totals, the
 * number of records and the digest of their lengths. Both leave their finding in change_, and a
 * finding made while reading is kept.
 */
#include "command_line/reading_check.h"

#include "core/run_error.h"

namespace zubrik::command_line {
namespace {

constexpr int kMeshFile = 1;

}  // namespace

ReadingCheck::ReadingCheck(const ItemCountScan& scan) : scan_(scan) {
  const conversion::RecordLengths& records = scan.records;
  // Only a single length for all records lets one line be judged by itself; with mixed lengths the
  // digest decides at the end.
  if (records.lengths().size() == 1 && records.other_lengths() == 0) {
    common_length_ = records.lengths()[0].bytes;
  }
}

// The run's line 1 is the file's line 1, or the empty header line put before it.
std::int64_t ReadingCheck::file_line() const {
  return scan_.headerless ? lines_read_ - 1 : lines_read_;
}

void ReadingCheck::line_read(int channel, std::string_view line) {
  if (channel != kMeshFile) return;
  ++lines_read_;
  if (lines_read_ == 1) {
    if (line != scan_.header_line) changed({ReadingChange::Kind::first_line, 1});
    return;
  }
  const std::int64_t records = lines_read_ - 1;
  const auto bytes = static_cast<std::int64_t>(line.size());
  if (records > scan_.records.records()) {
    changed({ReadingChange::Kind::more_records, file_line(), bytes, scan_.records.records()});
  }
  if (common_length_ && bytes != *common_length_) {
    changed({ReadingChange::Kind::record_length, file_line(), bytes, *common_length_});
  }
  lengths_.add(line.size());
}

void ReadingCheck::check_the_end() {
  if (change_) return;
  const std::int64_t records = lines_read_ > 0 ? lines_read_ - 1 : 0;
  // A surplus record has already thrown in line_read, so a different number here means fewer.
  if (records != scan_.records.records()) {
    change_ = ReadingChange{ReadingChange::Kind::fewer_records, file_line(), 0,
                            scan_.records.records(), records};
  } else if (!(lengths_ == scan_.lengths)) {
    change_ = ReadingChange{ReadingChange::Kind::record_lengths, file_line()};
  }
}

void ReadingCheck::changed(ReadingChange change) {
  change_ = change;
  throw core::BreakRequested{};
}

}  // namespace zubrik::command_line
