// A mesh record's print items formed in one go, for the command line's buffered output: its
// region blocks from the coordinate texts of its edges (conversion/coordinate_texts.h), its
// cell rows from its cell codes, its area row from its area fields. Each is the run of
// items its steps print, byte for byte, with the step of each item (textio/formed_items.h).
//
//   region block   "Region  1", "  5" and the five coordinate lines: 156 bytes, 12 items
//   cell row       the code between double quotes and CR LF ("" for a cell beyond the
//                  record's end): one item
//   area row       every area field's integer text, "," between them and CR LF at the end:
//                  two items a field; formed only when every field is a plain whole number
//
// With join keys (conversion/join_keys.h) a cell row begins with the cell's key, still one
// item, and the area row with its keys, one item more.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "conversion/coordinate_texts.h"
#include "conversion/join_keys.h"
#include "textio/channel_table.h"

namespace zubrik::conversion {

// The steps that print a region block's items: its two lines, then the five vertices, a
// step each (longitude and latitude).
struct RegionBlockSteps {
  std::uint16_t region_line;
  std::uint16_t point_count_line;
  std::uint16_t first_vertex;
};

inline constexpr std::size_t kRegionBlockBytes = 156;
inline constexpr std::size_t kRegionBlockItems = 12;
using RegionBlockLayout = std::array<textio::HeldItem, kRegionBlockItems>;

// Where each item of a region block starts and the step that prints it.
constexpr RegionBlockLayout region_block_layout(const RegionBlockSteps& steps) {
  constexpr std::uint16_t kHeaderLines = 16;  // "Region  1\r\n" and "  5\r\n"
  constexpr std::uint16_t kLine = 2 * kCoordinateTextLength + 2;
  RegionBlockLayout layout{};
  layout[0] = {0, steps.region_line};
  layout[1] = {11, steps.point_count_line};
  for (std::uint16_t vertex = 0; vertex < 5; ++vertex) {
    const auto line = static_cast<std::uint16_t>(kHeaderLines + vertex * kLine);
    const auto step = static_cast<std::uint16_t>(steps.first_vertex + vertex);
    layout[2 + 2 * vertex] = {line, step};
    layout[3 + 2 * vertex] = {static_cast<std::uint16_t>(line + kCoordinateTextLength), step};
  }
  return layout;
}

// Forms at `out` the region block of the square with these edges' texts: its vertices
// south-west, south-east, north-east, north-west and south-west again, each a line of the
// longitude and the latitude. 156 bytes; the byte behind them is overwritten.
inline void form_region_block(char* out, const CoordinateText& west, const CoordinateText& east,
                              const CoordinateText& south, const CoordinateText& north) {
  static constexpr char kHeaderLines[] = "Region  1\r\n  5\r\n";
  static_assert(sizeof kHeaderLines == 17);
  std::memcpy(out, kHeaderLines, 16);
  // A line: the longitude's 16 bytes, then the latitude's over the longitude's last three,
  // which leaves the latitude's CR LF and one byte that the next line overwrites.
  const auto line = [](char* at, const CoordinateText& longitude, const CoordinateText& latitude) {
    std::memcpy(at, longitude.bytes.data(), sizeof longitude.bytes);
    std::memcpy(at + kCoordinateTextLength, latitude.bytes.data(), sizeof latitude.bytes);
  };
  constexpr std::size_t kLine = 2 * kCoordinateTextLength + 2;
  line(out + 16, west, south);
  line(out + 16 + kLine, east, south);
  line(out + 16 + 2 * kLine, east, north);
  line(out + 16 + 3 * kLine, west, north);
  line(out + 16 + 4 * kLine, west, south);
}

// The length of the row of a cell with this code (one byte, or none beyond the record's
// end): 5, or 4.
inline std::size_t cell_row_length(std::string_view code) { return code.empty() ? 4 : 5; }

// Forms at `out` the row of a cell with this code and returns its length; up to 8 bytes
// are overwritten.
inline std::size_t form_cell_row(char* out, std::string_view code) {
  if (code.empty()) {
    std::memcpy(out, "\"\"\r\n", 4);
    return 4;
  }
  const char row[8] = {'"', code[0], '"', '\r', '\n', 0, 0, 0};
  std::memcpy(out, row, sizeof row);
  return 5;
}

// Forms at `out` the keyed row of the cell in `row` (from the south) and `column` (from the
// west) of the mesh, and returns its length; up to 8 bytes behind it are overwritten.
inline std::size_t form_keyed_cell_row(char* out, std::string_view mesh_code, int row, int column,
                                       std::string_view code) {
  const std::size_t key = form_cell_key(out, mesh_code, row, column);
  return key + form_cell_row(out + key, code);
}

// The steps that print an area row's items: a value, the separator after it, the row's end.
struct AreaRowSteps {
  std::uint16_t value;
  std::uint16_t separator;
  std::uint16_t row_end;
};

// An area field the fast way: the digits of its integer text when the field is a plain whole
// number (blanks, then digits, then the field's end or a blank and anything), which the
// text-to-number rule and the rounding to 32 bits read as that number and never refuse;
// "0" for a field of blanks or none. Nothing for any other field: its steps decode it.
bool plain_whole_number(std::string_view field, std::string_view& digits);

// The area row of a record, formed before any of its items is written.
class AreaRow {
 public:
  // For rows of `item_count` fields (at least 1), the keys before them where `keys` says
  // so (an item of the value's step): its memory is taken now, once.
  AreaRow(std::int16_t item_count, const AreaRowSteps& steps, JoinKeys keys = JoinKeys::none);

  // Forms the row of `record`; false, leaving the row unusable, when a field is not a plain
  // whole number, the row would not fit an output buffer, or the row found no memory.
  bool form(std::string_view record);

  std::string_view bytes() const { return {bytes_.get(), length_}; }
  std::span<const textio::HeldItem> items() const { return {items_.get(), held_items_}; }

 private:
  std::size_t item_count_;
  AreaRowSteps steps_;
  JoinKeys keys_;
  std::size_t held_items_;
  std::unique_ptr<char[]> bytes_;
  std::unique_ptr<textio::HeldItem[]> items_;
  std::size_t length_ = 0;
};

}  // namespace zubrik::conversion
