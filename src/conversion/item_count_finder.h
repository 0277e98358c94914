// Finding a mesh file's item count from the file itself, for the command line, where a
// wrong count must never give layers silently.
//
// The published files use the national land information's unified text layout:
//
//   header line   1-3 layer code "H", 4-13 producing agency, 14-23 data code,
//                 24-25 data kind (4: mesh data), 26-29 year, 30-33 the line width of a
//                 record in bytes, 34-41 the number of lines, the header line included
//   mesh record   1-3 "M", 4-5 mesh size, 6-13 mesh code, 14-18 administrative code,
//                 N area fields of 7 bytes from byte 19, their total in 7 bytes, then
//                 the 100 cell codes: 7N + 125 bytes in all
//
// The count comes from the header's line width when the header has this layout, else
// from the records' common length; either way every record must have that length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zubrik::conversion {

inline constexpr int kRecordBytesBesideItems = 125;  // 7N + 125 bytes for N items
inline constexpr int kBytesPerItem = 7;
// The later layout with the cell codes from byte 21 and no area items.
inline constexpr int kCellsOnlyLineWidth = 120;

// The record length for N items, and the item count a record length stands for.
constexpr std::int64_t record_length_for(int items) {
  return std::int64_t{kBytesPerItem} * items + kRecordBytesBesideItems;
}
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

  std::int64_t records() const { return records_; }
  // The distinct lengths in the order first seen; beyond kLengthsKept only counted.
  const std::vector<Length>& lengths() const { return lengths_; }
  std::int64_t other_lengths() const { return other_lengths_; }

 private:
  std::int64_t records_ = 0;
  std::vector<Length> lengths_;
  std::int64_t other_lengths_ = 0;
};

// What the command line was told about the count.
struct ItemCountRequest {
  std::optional<int> given;  // --items N
  bool trust_given = false;  // --trust-items: N even where the file says otherwise
  bool allow_short = false;  // --allow-short: fewer or more lines than the header says
};

struct ItemCountFinding {
  std::optional<int> items;  // nothing: the file is refused, `refusal` says why
  std::string refusal;
  std::string note;  // something worth saying although the file is converted
};

// Decides the count for a file whose header line and record lengths have been read.
ItemCountFinding find_item_count(const std::optional<UnifiedHeader>& header,
                                 const RecordLengths& records, const ItemCountRequest& request);

}  // namespace zubrik::conversion
