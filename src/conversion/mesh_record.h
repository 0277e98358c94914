// The land-use mesh record, taken apart by byte position (positions count from 1). The
// conversion reads the mesh code, the area fields and the cell codes; the published files
// hold the rest too:
//
//   1-3          layer code "M"
//   4-5          mesh size
//   6-13         mesh code: latitude code, longitude code, second-level row and column,
//                third-level row and column
//   14-18        administrative code
//   7i+12..+18   area field i, for i = 1 to the item count N (the first from byte 19)
//   7N+19..+25   spare field, which the published files use for the items' total
//   7N+26..+125  100 cell codes, row 0 (south) first, column 0 (west) first in each row
//
// A published record is therefore 7N + 125 bytes. The conversion takes any record: bytes
// beyond its end simply do not exist.
#pragma once

#include <cstdint>
#include <string_view>

namespace zubrik::conversion {

inline constexpr std::int32_t kLayerCodePosition = 1;
inline constexpr std::int32_t kLayerCodeLength = 3;
inline constexpr std::int32_t kMeshSizePosition = 4;
inline constexpr std::int32_t kMeshSizeLength = 2;
inline constexpr std::int32_t kMeshCodePosition = 6;
inline constexpr std::int32_t kMeshCodeLength = 8;
inline constexpr std::int32_t kAdministrativeCodePosition = 14;
inline constexpr std::int32_t kAdministrativeCodeLength = 5;
inline constexpr std::int32_t kFirstAreaFieldPosition =
    kAdministrativeCodePosition + kAdministrativeCodeLength;
inline constexpr std::int32_t kAreaFieldLength = 7;
inline constexpr std::int32_t kSpareFieldLength = 7;
inline constexpr std::int32_t kCellCount = 100;  // 10 rows of 10 cells, one byte a cell

// The position of area field `item`, counting items from 1: 7i + 12.
constexpr std::int32_t area_field_position(std::int32_t item) {
  return kFirstAreaFieldPosition + kAreaFieldLength * (item - 1);
}

// The spare field follows the last area field: 7N + 19.
constexpr std::int32_t spare_field_position(std::int32_t items) {
  return area_field_position(items + 1);
}

// The cell block follows the spare field: 7N + 26.
constexpr std::int32_t cell_block_start(std::int32_t items) {
  return spare_field_position(items) + kSpareFieldLength;
}

// A published record ends with its last cell code: 7N + 125 bytes.
constexpr std::int32_t record_length(std::int32_t items) {
  return cell_block_start(items) - 1 + kCellCount;
}

// The later published layout, which the program does not convert, has no area fields and
// its cell codes from byte 21: 120 bytes.
inline constexpr std::int32_t kCellsOnlyCellBlockStart = 21;
inline constexpr std::int32_t kCellsOnlyRecordLength = kCellsOnlyCellBlockStart - 1 + kCellCount;

// The bytes from position p on, at most n of them; empty beyond the end.
// Raises 5 for a position below 1 or a negative length.
std::string_view substring(std::string_view text, std::int32_t position, std::int32_t length);

// The first min(n, length) bytes. Raises 5 for a negative count.
std::string_view left_part(std::string_view text, std::int32_t count);

// A cell is written unless its code is exactly the one byte "F": no case folding, no
// trimming, and the empty code of a cell beyond the record's end is written too.
inline bool cell_is_written(std::string_view cell_code) { return cell_code != "F"; }

}  // namespace zubrik::conversion
