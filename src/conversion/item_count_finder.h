// Finding a mesh file's item count from the file itself, for the command line, where a
// wrong count must never give layers silently.
//
// The published files use the national land information's unified text layout: a header
// line, then the mesh records (mesh_record.h):
//
//   header line   1-3 layer code "H", 4-13 producing agency, 14-23 data code,
//                 24-25 data kind (4: mesh data), 26-29 year, 30-33 the line width of a
//                 record in bytes, 34-41 the number of lines, the header line included
//
// The count comes from the header's line width when the header has this layout, else
// from the records' common length; either way every record must have that length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zubrik::conversion {

// The item count a published record of `length` bytes has, if any.
std::optional<int> items_for_record_length(std::int64_t length);

// The fields of a unified-layout header line that say something about the records.
struct UnifiedHeader {
  std::int64_t line_width = 0;
  std::int64_t line_count = 0;  // the header line included
};

// The header's fields when the line has the unified layout (layer code "H", data kind 4,
// the line width and line count as right-aligned numbers), else nothing.
std::optional<UnifiedHeader> read_unified_header(std::string_view line);

// The lengths of a file's records, seen one by one, in bounded memory: per distinct
// length, how many records and the first few line numbers.
class RecordLengths {
 public:
  static constexpr std::size_t kLinesKept = 5;
  static constexpr std::size_t kLengthsKept = 8;

  struct Length {
    std::int64_t bytes = 0;
    std::int64_t records = 0;
    std::int64_t first_lines[kLinesKept] = {};
  };

  // `line` counts the file's lines from 1, the header line being line 1.
  void add(std::int64_t line, std::size_t bytes);
  // The records of `later` behind these, as one file's: its lines counted on from
  // `lines_before` (the lines in front of its first record). The same as adding them one
  // by one where `later` kept every length it met; records it counted only stay so.
  void join(const RecordLengths& later, std::int64_t lines_before);

  std::int64_t records() const { return records_; }
  // The distinct lengths in the order first seen; beyond kLengthsKept only counted.
  const std::vector<Length>& lengths() const { return lengths_; }
  std::int64_t other_lengths() const { return other_lengths_; }

 private:
  std::int64_t records_ = 0;
  std::vector<Length> lengths_;
  std::int64_t other_lengths_ = 0;
};

// What is known of the count besides the file.
struct ItemCountRequest {
  std::optional<int> given;  // a count given for the file
  bool trust_given = false;  // the given count even where the file says otherwise
  bool allow_short = false;  // a file whose line count differs from its header's is converted
};

// Where a file says its item count.
enum class CountSource {
  header_line_width,  // the unified header's line width
  every_record,       // the one length all records have, there being no unified header
};

// Every way the decision can go, each with the values of the finding that go with it;
// the others keep their defaults. The first two convert the file, the others refuse it.
// A refusal by the file's layout carries the count given for the file, if one was: the
// file converts with that count when it is trusted.
enum class ItemCountOutcome {
  counted,                              // items
  counted_although_line_count_differs,  // items; header_lines against lines_held
  line_count_differs,                   // header_lines against lines_held
  cells_only_layout,                    // length (kCellsOnlyRecordLength) by source; given
  length_fits_no_count,                 // length by source, which is no 7N + 125; given
  records_against_header,               // length by the header, which says file_items; given
  records_of_different_lengths,         // (no unified header); given
  nothing_to_count_from,                // (no unified header, no record, no count given)
  given_against_the_file,               // given against file_items, said by source at length
};

struct ItemCountFinding {
  ItemCountOutcome outcome = ItemCountOutcome::nothing_to_count_from;
  std::optional<int> items;       // the count to convert with, for the converting outcomes
  std::int64_t header_lines = 0;  // the header's line count
  std::int64_t lines_held = 0;    // the file's lines, the header line included
  std::int64_t length = 0;        // the line width or record length concerned
  CountSource source = CountSource::header_line_width;  // where the file says it
  int file_items = 0;                                   // the count the file says
  std::optional<int> given;                             // the count given for the file

  bool operator==(const ItemCountFinding&) const = default;
};

// Decides the count for a file whose header line and record lengths have been read.
ItemCountFinding find_item_count(const std::optional<UnifiedHeader>& header,
                                 const RecordLengths& records, const ItemCountRequest& request);

}  // namespace zubrik::conversion
