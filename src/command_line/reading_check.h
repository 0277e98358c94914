// The conversion run's reading of its input, checked against the item-count scan's
// reading of the same open file (input_opened_once.h): the same line 1, the same number
// of records, each of the one length the scan found where it found one, and the same
// lengths in the same order. The count was found from what the scan read; a file that
// changed since cannot be converted with it.
//
// A line that differs ends the run as it is read, before any of it is converted (by a
// break, so that every output ends at an item with its 0x1A, as a stopped run's); records
// missing at the end show once the run has read to the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "command_line/item_count_scan.h"
#include "textio/channel_table.h"

namespace zubrik::command_line {

// What the run found otherwise than the scan, at the file's line `line`.
struct ReadingChange {
  enum class Kind {
    first_line,      // line 1 is not what it was
    more_records,    // a record beyond the scan's `expected` records
    record_length,   // a record of `bytes` bytes where every record had `expected`
    fewer_records,   // `records` records where the scan found `expected`
    record_lengths,  // the records' lengths in their order
    records_rewritten,  // records of the lengths read before, but other bytes in the outputs
  };
  Kind kind = Kind::first_line;
  std::int64_t line = 0;
  std::int64_t bytes = 0;
  std::int64_t expected = 0;
  std::int64_t records = 0;
};

class ReadingCheck final : public textio::LineWatch {
 public:
  explicit ReadingCheck(const ItemCountScan& scan);

  // Throws core::BreakRequested at the first line that differs.
  void line_read(int channel, std::string_view line) override;

  // For a run that read its input to the end: whether it found every record.
  void check_the_end();

  const std::optional<ReadingChange>& change() const { return change_; }

 private:
  [[noreturn]] void changed(ReadingChange change);
  std::int64_t file_line() const;

  const ItemCountScan& scan_;
  std::optional<std::int64_t> common_length_;  // of every record, when the scan found one
  std::int64_t lines_read_ = 0;                // by the run, its header line included
  LengthsDigest lengths_;
  std::optional<ReadingChange> change_;
};

}  // namespace zubrik::command_line
