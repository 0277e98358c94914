#include "conversion/record_geometry.h"

#include <cfenv>
#include <cstdint>

#include "conversion/extended_arithmetic.h"

namespace zubrik::conversion {
namespace {

// step x index + corner, as cell_edge computes it.
double edge(double step, int index, double corner) {
  const Extended product = static_cast<Extended>(step) * static_cast<Extended>(index);
  return static_cast<double>(product + static_cast<Extended>(corner));
}

// The far edge of a square, as square_vertex computes it.
double far_edge(double near, double side) {
  return static_cast<double>(static_cast<Extended>(near) + static_cast<Extended>(side));
}

}  // namespace

bool compute_record_geometry(double x, double y, const StepConstants& steps,
                             RecordGeometry& geometry) {
  geometry.square_east = far_edge(x, steps.third_level_longitude);
  geometry.square_north = far_edge(y, steps.third_level_latitude);
  for (int i = 0; i < kCellsPerSide; ++i) {
    const double south = edge(steps.cell_latitude, i, y);
    const double west = edge(steps.cell_longitude, i, x);
    geometry.row_south[i] = south;
    geometry.row_north[i] = far_edge(south, steps.cell_latitude);
    geometry.column_west[i] = west;
    geometry.column_east[i] = far_edge(west, steps.cell_longitude);
  }
  // The flags are read after the last operation: the barrier takes every result through
  // memory first.
  asm volatile("" : : "m"(geometry) : "memory");
  if (raised_exceptions() == 0) return true;
  std::feclearexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  return false;
}

}  // namespace zubrik::conversion
