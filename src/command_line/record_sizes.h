// What one mesh record adds to each of the four outputs, found without converting it:
// the conversion run's steps 52 to 102 for the record, its print items counted instead of
// written.
//
//   .mif     the mesh square's region block
//   .mid     the area row: every value's integer text, "," between two, CR LF at the end
//   _2.mif   a region block per cell written (its code not "F")
//   _2.mid   a cell row per cell written: its code in double quotes, or "" for a cell
//            beyond the record's end, then CR LF
//
// With join keys the area row and every cell row begin with their keys, whose texts are
// as long as the record's mesh code and administrative code are (join_keys.h).
//
// The items of one shape (a region block, a cell row, the area row's separator and end)
// are measured once, written by the layer writer itself into a file system that only
// counts. An area value takes the bytes of its integer text, the one the print item
// writes. A region block's coordinates take 13 bytes each in the coordinate picture for
// every vertex of a record whose mesh corner lies in the corner box below, which holds
// every corner a mesh code can give (its parts are one or two bytes as the text-to-number
// rule reads them). A record the run may not convert so (an area value beyond 32 bits, a
// cell code before byte 1, a corner outside the box, a floating-point flag left raised)
// gets no sizes: the run may fail at it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "conversion/join_keys.h"
#include "conversion/mesh_geometry.h"

namespace zubrik::command_line {

// The four outputs, in the order the run creates them: .mif, .mid, _2.mif, _2.mid.
inline constexpr std::size_t kOutputCount = 4;
using OutputBytes = std::array<std::uint64_t, kOutputCount>;

inline OutputBytes& operator+=(OutputBytes& sum, const OutputBytes& more) {
  for (std::size_t i = 0; i < kOutputCount; ++i) sum[i] += more[i];
  return sum;
}

// The mesh corners whose records' coordinates all fit the coordinate picture
// "####.########" in 13 bytes, with the record's square and cells beyond the corner.
struct CornerBox {
  double lowest = -900;
  double highest = 9000;
};
inline constexpr CornerBox kCornerBox{};

class RecordSizer {
 public:
  // For records converted with `item_count` items (one the run's header steps took), with
  // join keys or without.
  explicit RecordSizer(std::int16_t item_count,
                       conversion::JoinKeys keys = conversion::JoinKeys::none);

  // The bytes `record` adds to each output; nothing when the run may not convert it as
  // sized. Expects the floating-point flags clear, and leaves them so when it gives sizes.
  std::optional<OutputBytes> sizes(std::string_view record) const;

  // The most a record can add to each output: what a record that gets no sizes is given
  // room for.
  const OutputBytes& most() const { return most_; }

  std::uint64_t region_block() const { return region_block_; }

 private:
  bool corner_in_box(std::string_view record) const;

  std::int16_t item_count_;
  conversion::JoinKeys keys_;
  std::int32_t cell_block_start_;
  conversion::StepConstants steps_;
  std::uint64_t region_block_ = 0;
  std::uint64_t area_separator_ = 0;
  std::uint64_t area_row_end_ = 0;
  std::uint64_t cell_row_ = 0;
  std::uint64_t empty_cell_row_ = 0;
  // With keys: the bytes of the keys' quotes and separators, the codes' own not counted.
  std::uint64_t area_keys_ = 0;
  std::uint64_t cell_key_ = 0;
  OutputBytes most_{};
};

}  // namespace zubrik::command_line
