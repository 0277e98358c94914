// The coordinate texts of a mesh record's edges, formed once for all the records that
// share them. Along each axis a record has 22 edges (its corner, its square's far edge, and
// the near and far edges of its ten rows or columns of cells), all following from the
// corner; the records of one row of meshes share their latitudes, those of one column their
// longitudes, so a file of many thousand records has only a few hundred sets of them. A
// value's field text depends on the value alone, so a text kept from an earlier record is
// the one its steps would form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "conversion/record_geometry.h"

namespace zubrik::conversion {

// The field text of the coordinate picture "####.########" for every value the mesh
// codes give (a longitude of 100 to 199.99..., a latitude of 0 to 66.66...): 13 bytes.
inline constexpr std::size_t kCoordinateTextLength = 13;

// A field text of 13 bytes, then CR LF, then one byte more: a text is copied whole, 16
// bytes, and the next text or line overwrites what follows it.
struct CoordinateText {
  std::array<char, 16> bytes{};
};

// A record's edges along one axis (longitudes or latitudes), as record_geometry.h gives them.
struct AxisEdges {
  double corner = 0;      // the west or south edge of the mesh square
  double square_far = 0;  // its east or north edge
  std::array<double, kCellsPerSide> cell_near{};  // the west or south edges of the cells
  std::array<double, kCellsPerSide> cell_far{};   // their east or north edges
};

struct AxisTexts {
  CoordinateText corner;
  CoordinateText square_far;
  std::array<CoordinateText, kCellsPerSide> cell_near;
  std::array<CoordinateText, kCellsPerSide> cell_far;
};

AxisEdges longitudes_of(double corner_longitude, const RecordGeometry& geometry);
AxisEdges latitudes_of(double corner_latitude, const RecordGeometry& geometry);

// The texts of recent sets of edges, one set per axis and mesh row or column.
class AxisTextCache {
 public:
  AxisTextCache();
  ~AxisTextCache();
  AxisTextCache(const AxisTextCache&) = delete;
  AxisTextCache& operator=(const AxisTextCache&) = delete;

  // The texts of `edges`: kept from a record with the very same edges (bit for bit), or
  // formed now. Nothing when a text is not 13 bytes long (a value the picture does not hold
  // in 13, written with "%" and its free-form text), or when the cache has no memory:
  // such a record is converted by its steps. Expects the checked floating-point flags
  // clear, and leaves them clear.
  const AxisTexts* texts_of(const AxisEdges& edges) {
    Entry* const entry = entry_of(edges.corner);
    if (entry == nullptr) return nullptr;
    if (!entry->filled || !same_edges(entry->edges, edges)) form(edges, *entry);
    return entry->usable ? &entry->texts : nullptr;
  }

 private:
  static constexpr int kSlotBits = 8;  // 256 sets of edges

  struct Entry {
    AxisEdges edges;
    AxisTexts texts;
    bool filled = false;
    bool usable = false;  // every text 13 bytes
  };

  Entry* entry_of(double corner);
  static bool same_edges(const AxisEdges& kept, const AxisEdges& edges);
  static void form(const AxisEdges& edges, Entry& entry);

  std::unique_ptr<Entry[]> entries_;
};

}  // namespace zubrik::conversion
