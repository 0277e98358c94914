// A mesh record's geometry, computed at once before any of its items is written: the
// mesh square's east and north edges and the south, north, west and east edges of its
// ten rows and ten columns of cells. Each value comes from the same operations, in the
// same 64-bit-significand arithmetic and roundings, as the step that needs it (square
// vertices at 67-71 and 95-99, row latitudes at 85, cell longitudes at 92), so it is that
// step's value; but no operation is checked on its own. The exception flags are tested
// once for the whole record instead: the checks after every operation cost far more
// than the operations.
#pragma once

#include <array>

#include "conversion/mesh_geometry.h"

namespace zubrik::conversion {

inline constexpr int kCellsPerSide = 10;

struct RecordGeometry {
  double square_east = 0;
  double square_north = 0;
  std::array<double, kCellsPerSide> row_south{};
  std::array<double, kCellsPerSide> row_north{};
  std::array<double, kCellsPerSide> column_west{};
  std::array<double, kCellsPerSide> column_east{};
};

// Computes the geometry of the record whose mesh corner is (x, y). True when no
// operation raised invalid, division by zero or overflow. Else false, with those flags
// cleared again: the record is then converted by the checked steps, which raise the
// error at the step and operation that meets it. Expects those flags clear, as every
// checked step before leaves them.
bool compute_record_geometry(double x, double y, const StepConstants& steps,
                             RecordGeometry& geometry);

}  // namespace zubrik::conversion
