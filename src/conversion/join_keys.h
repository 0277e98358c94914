// The join keys a conversion may write into both layers (--keys), so that a GIS joins a
// cell to its mesh on the first 8 characters of their keys:
//
//   area layer   "mesh"  char(8)   the record's mesh code, bytes 6-13
//                "admin" char(5)   bytes 14-18, the municipality code of the published data
//   cell layer   "mesh"  char(10)  the cell's code as a tenth subdivision of its mesh
//                                  (JIS X 0410): the mesh code, then the row digit counted
//                                  from the south, then the column digit from the west
//
// The key columns come first in each layer, as the GDAL layers have them; a record too
// short for a key gives the bytes it has (an empty text where it has none). In the MID a
// key is a text value between double quotes, followed by the "," before the next value.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/mesh_record.h"

namespace zubrik::conversion {

enum class JoinKeys : bool { none, written };

// The key column lines, their CR LF included.
inline constexpr std::string_view kAreaKeyColumnLines = "  mesh char(8)\r\n  admin char(5)\r\n";
inline constexpr std::string_view kCellKeyColumnLine = "  mesh char(10)\r\n";
inline constexpr std::int16_t kAreaKeyColumns = 2;

// `"53394510","13101",` at the longest.
inline constexpr std::size_t kLongestAreaKeys = kMeshCodeLength + kAdministrativeCodeLength + 6;
// `"5339451009",` at the longest.
inline constexpr std::size_t kLongestCellKey = kMeshCodeLength + 2 + 3;

// The record's administrative code: up to 5 bytes, fewer where the record ends before.
inline std::string_view administrative_code(std::string_view record) {
  return substring(record, kAdministrativeCodePosition, kAdministrativeCodeLength);
}

// Copies `text` to `at` and returns the byte behind it. An empty text, whose bytes may be
// nowhere (a record too short for a key), copies nothing.
inline char* copy_key_text(char* at, std::string_view text) {
  return std::copy(text.begin(), text.end(), at);
}

// Forms at `out` the area row's keys and the separator after them; returns their length.
inline std::size_t form_area_keys(char* out, std::string_view mesh_code,
                                  std::string_view administrative_code) {
  char* at = copy_key_text(out, "\"");
  at = copy_key_text(at, mesh_code);
  at = copy_key_text(at, "\",\"");
  at = copy_key_text(at, administrative_code);
  at = copy_key_text(at, "\",");
  return static_cast<std::size_t>(at - out);
}

// Forms at `out` the key of the cell in `row` (0 the southern) and `column` (0 the western)
// of the mesh, and the separator after it; returns its length.
inline std::size_t form_cell_key(char* out, std::string_view mesh_code, int row, int column) {
  char* at = copy_key_text(out, "\"");
  at = copy_key_text(at, mesh_code);
  const char tail[] = {static_cast<char>('0' + row), static_cast<char>('0' + column), '"', ','};
  at = copy_key_text(at, std::string_view(tail, sizeof tail));
  return static_cast<std::size_t>(at - out);
}

inline std::size_t cell_key_length(std::string_view mesh_code) { return mesh_code.size() + 5; }

}  // namespace zubrik::conversion
