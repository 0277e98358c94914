/*
 * Computes the mesh steps, corners, cell edges and square vertices, and turns floating-point flags
 * into run errors. Each calculation has its own Computation, whose store gives the double that the
 * next one starts from. Regrouping the operations or skipping a store could change the last bit of
 * a coordinate.
 */
#include "conversion/mesh_geometry.h"

#include <array>

#include "conversion/extended_arithmetic.h"
#include "core/error_numbers.h"

namespace zubrik::conversion {

namespace errors = core::errors;

namespace arithmetic_detail {

// The table order decides when several flags are set: invalid comes before division by zero, and
// that before overflow.
void raise_arithmetic_error(int flags) {
  struct FlagError {
    int flag;
    std::uint16_t number;
    core::Detail detail;
  };
  static constexpr std::array<FlagError, 3> kFlagErrors{{
      {FE_INVALID, errors::kInvalidArgument, core::Detail::arithmetic_invalid},
      {FE_DIVBYZERO, errors::kDivisionByZero, core::Detail::arithmetic_division_by_zero},
      {FE_OVERFLOW, errors::kOverflow, core::Detail::arithmetic_overflow},
  }};
  for (const FlagError& row : kFlagErrors) {
    if (flags & row.flag) core::raise_run_error(row.number, row.detail);
  }
  // Reached when none of the three flags is set, so that the call still raises.
  core::raise_run_error(errors::kInvalidArgument, core::Detail::arithmetic_invalid);
}

}  // namespace arithmetic_detail

// Each step's computation is a Computation (see extended_arithmetic.h).
double one_twelfth() {
  Computation c;
  return c.store(c.divide(1, 12));
}
// A power of two, exact as a double, so it needs no rounding.
double one_eighth() { return 0.125; }

// The order matters: each tenth is taken from a field filled just before. The longitude steps go
// 0.125, 0.0125, 0.00125.
StepConstants step_constants() {
  StepConstants steps;
  steps.second_level_latitude = one_twelfth();
  steps.second_level_longitude = one_eighth();
  steps.third_level_latitude = tenth_of(steps.second_level_latitude);
  steps.third_level_longitude = tenth_of(steps.second_level_longitude);
  steps.cell_latitude = tenth_of(steps.third_level_latitude);
  steps.cell_longitude = tenth_of(steps.third_level_longitude);
  return steps;
}
double tenth_of(double step) {
  Computation c;
  return c.store(c.divide(step, 10));
}

// Doubling first is exact for a two-digit code, which leaves only the division inexact: 53 gives
// 106 / 3.
double first_level_latitude(const textio::Number& latitude_code) {
  Computation c;
  return c.store(c.divide(c.multiply(latitude_code.value, 2), 3));
}

double first_level_longitude(const textio::Number& longitude_code) {
  Computation c;
  return c.store(c.add(longitude_code.value, 100));
}

double level_offset(const textio::Number& digit, double step) {
  Computation c;
  return c.store(c.multiply(digit.value, step));
}

// Adds the offsets in the same order as compute_mesh_corner, with no rounding to double between
// the two sums.
double corner_coordinate(double first_level, double second_offset, double third_offset) {
  Computation c;
  return c.store(c.add(c.add(first_level, second_offset), third_offset));
}

// The two computations of every cell, a Computation each (see extended_arithmetic.h).
double cell_edge(double step, std::int16_t index, double corner) {
  // Starts from the corner each time, not from the previous edge, so rounding does not build up
  // along a row. Index 0 gives the corner itself.
  Computation c;
  return c.store(c.add(c.multiply(step, index), corner));
}

// Vertices on the same side repeat the same sum, so their shared coordinate is the same double.
Point square_vertex(double x, double y, double width, double height, Vertex vertex) {
  Computation c;
  switch (vertex) {
    case Vertex::south_east: return {c.store(c.add(x, width)), y};
    case Vertex::north_east: {
      const double east = c.store(c.add(x, width));
      return {east, c.store(c.add(y, height))};
    }
    case Vertex::north_west: return {x, c.store(c.add(y, height))};
    // The first and the closing vertex both return x and y untouched, so the ring ends exactly
    // where it began.
    case Vertex::south_west:
    case Vertex::closing: break;
  }
  return {x, y};
}

}  // namespace zubrik::conversion
