// The land-use mesh record, taken apart by byte position (positions count from 1):
//
//   1-5         not used
//   6-13        mesh code: latitude code, longitude code, second-level row and column,
//               third-level row and column
//   14-18       not used
//   7i+12..+18  area field i, for i = 1 to the item count N
//   7N+19..+25  spare field
//   7N+26..     100 cell codes, row 0 (south) first, column 0 (west) first in each row
//
// A record may be shorter or longer: bytes beyond its end simply do not exist.
#pragma once

#include <cstdint>
#include <string_view>

namespace zubrik::conversion {

inline constexpr std::int32_t kMeshCodePosition = 6;
inline constexpr std::int32_t kMeshCodeLength = 8;
inline constexpr std::int32_t kAreaFieldLength = 7;

// The bytes from position p on, at most n of them; empty beyond the end.
// Raises 5 for a position below 1 or a negative length.
std::string_view substring(std::string_view text, std::int32_t position, std::int32_t length);

// The first min(n, length) bytes. Raises 5 for a negative count.
std::string_view left_part(std::string_view text, std::int32_t count);

// A cell is written unless its code is exactly the one byte "F": no case folding, no
// trimming, and the empty code of a cell beyond the record's end is written too.
inline bool cell_is_written(std::string_view cell_code) { return cell_code != "F"; }

}  // namespace zubrik::conversion
