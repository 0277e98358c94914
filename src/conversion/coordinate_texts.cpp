#include "conversion/coordinate_texts.h"

#include <bit>
#include <cfenv>
#include <cstring>
#include <new>

#include "conversion/extended_arithmetic.h"
#include "textio/number_text.h"

namespace zubrik::conversion {
namespace {

// Forms `value`'s field text into `text`; whether it is 13 bytes long.
bool form_text(double value, CoordinateText& text) {
  char field[textio::kNumberTextCapacity];
  const std::size_t length = textio::picture_field(value, textio::kCoordinatePicture, field);
  if (length != kCoordinateTextLength) return false;
  std::memcpy(text.bytes.data(), field, kCoordinateTextLength);
  text.bytes[kCoordinateTextLength] = '\r';
  text.bytes[kCoordinateTextLength + 1] = '\n';
  text.bytes[kCoordinateTextLength + 2] = '\0';
  return true;
}

}  // namespace

AxisEdges longitudes_of(double corner_longitude, const RecordGeometry& geometry) {
  return {corner_longitude, geometry.square_east, geometry.column_west, geometry.column_east};
}

AxisEdges latitudes_of(double corner_latitude, const RecordGeometry& geometry) {
  return {corner_latitude, geometry.square_north, geometry.row_south, geometry.row_north};
}

AxisTextCache::AxisTextCache() : entries_(new (std::nothrow) Entry[std::size_t{1} << kSlotBits]) {}

AxisTextCache::~AxisTextCache() = default;

// Fibonacci hashing of the corner's bits: the top bits of the product spread neighbouring
// corners over the slots.
AxisTextCache::Entry* AxisTextCache::entry_of(double corner) {
  if (!entries_) return nullptr;
  const auto bits = std::bit_cast<std::uint64_t>(corner);
  return &entries_[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
}

// Bit for bit: -0 and 0 have texts of their own.
bool AxisTextCache::same_edges(const AxisEdges& kept, const AxisEdges& edges) {
  static_assert(sizeof(AxisEdges) == 22 * sizeof(double), "the edges are compared as bytes");
  return std::memcmp(&kept, &edges, sizeof(AxisEdges)) == 0;
}

void AxisTextCache::form(const AxisEdges& edges, Entry& entry) {
  entry.edges = edges;
  entry.filled = true;
  bool usable = form_text(edges.corner, entry.texts.corner) &&
                form_text(edges.square_far, entry.texts.square_far);
  for (int i = 0; usable && i < kCellsPerSide; ++i) {
    usable = form_text(edges.cell_near[i], entry.texts.cell_near[i]) &&
             form_text(edges.cell_far[i], entry.texts.cell_far[i]);
  }
  // The digit rule, where the picture's fast path declines, computes in floating point. A
  // flag it raises is cleared again and the record left to its steps, which form the text
  // where they write it, and meet its flag as they would have.
  if (raised_exceptions() != 0) {
    std::feclearexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    usable = false;
  }
  entry.usable = usable;
}

}  // namespace zubrik::conversion
