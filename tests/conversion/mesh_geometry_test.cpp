// Mesh corners, cell edges and squares, with their 64-bit-significand arithmetic.
#include "conversion/mesh_geometry.h"

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "conversion/extended_arithmetic.h"
#include "core/run_error.h"
#include "support/run_errors.h"
#include "textio/number_text.h"

namespace zubrik::conversion {
namespace {

using testing::error_of;
using textio::Number;
using textio::Precision;

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

Number digit(double v) { return {v, Precision::integer16}; }

struct Corner {
  double latitude, longitude;
};

Corner corner_of(const StepConstants& s, int d12, int d34, int d5, int d6, int d7, int d8) {
  return {corner_coordinate(first_level_latitude(digit(d12)),
                            level_offset(digit(d5), s.second_level_latitude),
                            level_offset(digit(d7), s.third_level_latitude)),
          corner_coordinate(first_level_longitude(digit(d34)),
                            level_offset(digit(d6), s.second_level_longitude),
                            level_offset(digit(d8), s.third_level_longitude))};
}

std::string field(double v) {
  char text[textio::kNumberTextCapacity];
  return std::string(text, textio::picture_field(v, textio::kCoordinatePicture, text));
}

TEST(StepConstants, EachSmallerStepIsTheStoredLargerOneDividedByTen) {
  const StepConstants s = step_constants();
  EXPECT_EQ(bits(s.second_level_latitude), 0x3FB5555555555555u);
  EXPECT_EQ(bits(s.second_level_longitude), 0x3FC0000000000000u);
  EXPECT_EQ(bits(s.third_level_latitude), 0x3F81111111111111u);
  EXPECT_EQ(bits(s.third_level_longitude), 0x3F8999999999999Au);
  EXPECT_EQ(bits(s.cell_latitude), 0x3F4B4E81B4E81B4Eu);  // one unit below the nearest to 1/1200
  EXPECT_EQ(bits(s.cell_longitude), 0x3F547AE147AE147Bu);
}

TEST(MeshCorner, WorkedExample53394611) {
  const StepConstants s = step_constants();
  EXPECT_EQ(first_level_latitude(digit(53)), 35.333333333333336);
  EXPECT_EQ(first_level_longitude(digit(39)), 139);
  EXPECT_EQ(level_offset(digit(4), s.second_level_latitude), 0.3333333333333333);
  EXPECT_EQ(level_offset(digit(1), s.third_level_latitude), 0.008333333333333333);
  const Corner c = corner_of(s, 53, 39, 4, 6, 1, 1);
  EXPECT_EQ(c.latitude, 35.675000000000004);
  EXPECT_EQ(c.longitude, 139.7625);

  const double y = cell_edge(s.cell_latitude, 2, c.latitude);
  const double x = cell_edge(s.cell_longitude, 3, c.longitude);
  EXPECT_EQ(field(y), "  35.67666667");
  EXPECT_EQ(field(x), " 139.76625000");
  const Point north_east =
      square_vertex(x, y, s.cell_longitude, s.cell_latitude, Vertex::north_east);
  EXPECT_EQ(field(north_east.longitude) + field(north_east.latitude), " 139.76750000  35.67750000");
}

TEST(MeshCorner, AnEmptyMeshCodeGivesTheSquareAt100East) {
  const StepConstants s = step_constants();
  const Corner c = corner_of(s, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(c.longitude, 100);
  EXPECT_EQ(c.latitude, 0);
  const Point ne = square_vertex(c.longitude, c.latitude, s.third_level_longitude,
                                 s.third_level_latitude, Vertex::north_east);
  EXPECT_EQ(field(ne.longitude) + field(ne.latitude), " 100.01250000   0.00833333");
}

TEST(MeshCorner, EightSecondLevelStepsSpanTheFirstLevelMesh) {
  const StepConstants s = step_constants();
  EXPECT_EQ(field(corner_of(s, 53, 39, 8, 8, 0, 0).latitude),
            field(first_level_latitude(digit(53)) + 2.0 / 3));
  EXPECT_EQ(field(corner_of(s, 53, 39, 8, 8, 0, 0).longitude), " 140.00000000");
}

// Printed to 8 decimals, the 100 cells of a mesh tile its square: every cell's north
// and east edges print like its neighbours' south and west edges, and the last cell
// ends at the square's north-east corner.
TEST(MeshCorner, CellsTileTheirSquare) {
  const StepConstants s = step_constants();
  for (const auto& code : {std::array{53, 39, 4, 6, 1, 1}, std::array{39, 27, 2, 5, 9, 9},
                           std::array{68, 45, 7, 7, 9, 9}, std::array{30, 22, 0, 0, 0, 0}}) {
    const Corner c = corner_of(s, code[0], code[1], code[2], code[3], code[4], code[5]);
    for (std::int16_t j = 0; j <= 9; ++j) {
      const double y = cell_edge(s.cell_latitude, j, c.latitude);
      const Point north =
          square_vertex(c.longitude, y, s.cell_longitude, s.cell_latitude, Vertex::north_west);
      const double next_row =
          j < 9 ? cell_edge(s.cell_latitude, static_cast<std::int16_t>(j + 1), c.latitude)
                : square_vertex(c.longitude, c.latitude, 0, s.third_level_latitude,
                                Vertex::north_west)
                      .latitude;
      EXPECT_EQ(field(north.latitude), field(next_row)) << code[0] << code[1] << " row " << j;
    }
    for (std::int16_t k = 0; k <= 9; ++k) {
      const double x = cell_edge(s.cell_longitude, k, c.longitude);
      const Point east =
          square_vertex(x, c.latitude, s.cell_longitude, s.cell_latitude, Vertex::south_east);
      const double next_column =
          k < 9 ? cell_edge(s.cell_longitude, static_cast<std::int16_t>(k + 1), c.longitude)
                : square_vertex(c.longitude, c.latitude, s.third_level_longitude, 0,
                                Vertex::south_east)
                      .longitude;
      EXPECT_EQ(field(east.longitude), field(next_column)) << code[0] << code[1] << " column " << k;
    }
  }
}

TEST(ExtendedArithmetic, IntermediatesKeepA64BitSignificand) {
  // With doubles, 1 + 2^-53 would round to 1 (a tie, to even) and the second 2^-53 be lost.
  EXPECT_EQ(corner_coordinate(1.0, 0x1p-53, 0x1p-53), 1.0 + 0x1p-52);
}

TEST(ExtendedArithmetic, TheCheckAfterEachOperation) {
  volatile Extended zero = 0;
  volatile Extended huge = 1e4900L;
  EXPECT_EQ(error_of([&] { divide(1, zero); }), 11);
  EXPECT_EQ(error_of([&] { divide(zero, zero); }), 5);
  EXPECT_EQ(error_of([&] { multiply(huge, huge); }), 6);
  EXPECT_EQ(error_of([&] { store(huge); }), 6);          // too large for a double when stored
  EXPECT_EQ(error_of([&] { store(divide(1, 3)); }), 0);  // inexact is no error
  EXPECT_EQ(error_of([&] { store(divide(1e-4900L, 1e10L)); }), 0);  // nor underflow
}

// Cell edges and vertices are the free operations' results, bit for bit: over every
// corner the mesh codes give, each cell index, and random operands of every magnitude
// the conversion's doubles can take.
TEST(ExtendedArithmetic, ComputationsGiveTheFreeOperationsResults) {
  const StepConstants s = step_constants();
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::uniform_int_distribution<int> index(-32768, 32767);
  const auto any = [&] { return std::ldexp(unit(random) * 2 - 1, exponent(random)); };
  int compared = 0;
  const auto compare = [&](double x, double y, double w, double h, std::int16_t i) {
    EXPECT_EQ(bits(cell_edge(w, i, x)), bits(store(add(multiply(w, i), x))));
    const Point se = square_vertex(x, y, w, h, Vertex::south_east);
    const Point ne = square_vertex(x, y, w, h, Vertex::north_east);
    const Point nw = square_vertex(x, y, w, h, Vertex::north_west);
    EXPECT_EQ(bits(se.longitude), bits(store(add(x, w))));
    EXPECT_EQ(bits(se.latitude), bits(y));
    EXPECT_EQ(bits(ne.longitude), bits(store(add(x, w))));
    EXPECT_EQ(bits(ne.latitude), bits(store(add(y, h))));
    EXPECT_EQ(bits(nw.latitude), bits(store(add(y, h))));
    EXPECT_EQ(bits(nw.longitude), bits(x));
    ++compared;
  };
  for (int d12 = 0; d12 <= 99; d12 += 3) {
    for (int d34 = 0; d34 <= 99; d34 += 7) {
      const Corner c = corner_of(s, d12, d34, d12 % 8, d34 % 8, d12 % 10, d34 % 10);
      for (std::int16_t k = 0; k <= 9; ++k) {
        compare(cell_edge(s.cell_longitude, k, c.longitude),
                cell_edge(s.cell_latitude, k, c.latitude), s.cell_longitude, s.cell_latitude, k);
      }
      compare(c.longitude, c.latitude, s.third_level_longitude, s.third_level_latitude, 0);
    }
  }
  for (int n = 0; n < 200000; ++n) {
    compare(any(), any(), any(), any(), static_cast<std::int16_t>(index(random)));
  }
  EXPECT_GT(compared, 200000);
}

// The mesh corner's parts and the step constants are the free operations' results, bit for
// bit: for every code part a mesh code's digits give (signs and letters read as numbers
// too) and random operands.
TEST(ExtendedArithmetic, TheMeshCornersComputationsGiveTheFreeOperationsResults) {
  const StepConstants s = step_constants();
  EXPECT_EQ(bits(one_twelfth()), bits(store(divide(1, 12))));
  for (const double step : {s.second_level_latitude, s.second_level_longitude,
                            s.third_level_latitude, s.third_level_longitude}) {
    EXPECT_EQ(bits(tenth_of(step)), bits(store(divide(step, 10))));
  }
  for (int part = -9; part <= 999; ++part) {
    const Number n = digit(part);
    EXPECT_EQ(bits(first_level_latitude(n)), bits(store(divide(multiply(part, 2), 3)))) << part;
    EXPECT_EQ(bits(first_level_longitude(n)), bits(store(add(part, 100)))) << part;
    for (const double step : {s.second_level_latitude, s.second_level_longitude,
                              s.third_level_latitude, s.third_level_longitude}) {
      EXPECT_EQ(bits(level_offset(n, step)), bits(store(multiply(part, step)))) << part;
    }
  }
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> unit(-200, 200);
  for (int n = 0; n < 100000; ++n) {
    const double a = unit(random), b = unit(random) / 8, c = unit(random) / 80;
    ASSERT_EQ(bits(corner_coordinate(a, b, c)), bits(store(add(add(a, b), c)))) << a << b << c;
  }
}

// A flag raised by SSE arithmetic before a cell edge or a vertex (as a window procedure or
// a library call may leave one) is caught at the computation's first check, and a flag of
// its own x87 operations at the operation that raised it; a vertex with no operation
// checks nothing.
TEST(ExtendedArithmetic, EveryComputationChecksBothStatusRegisters) {
  volatile double sse_zero = 0;
  const auto sse_division_by_zero = [&] {
    volatile double quotient = 1.0 / sse_zero;  // MXCSR's flag, not the x87 status word's
    (void)quotient;
  };
  struct Case {
    const char* what;
    int (*computation)();
    int expected;
  };
  static constexpr Case kCases[] = {
      {"cell edge", [] { return static_cast<int>(cell_edge(0.1, 3, 139.0)); }, 11},
      {"south-east",
       [] { return static_cast<int>(square_vertex(139, 35, 1, 1, Vertex::south_east).longitude); },
       11},
      {"north-east",
       [] { return static_cast<int>(square_vertex(139, 35, 1, 1, Vertex::north_east).latitude); },
       11},
      {"north-west",
       [] { return static_cast<int>(square_vertex(139, 35, 1, 1, Vertex::north_west).latitude); },
       11},
      {"south-west",
       [] { return static_cast<int>(square_vertex(139, 35, 1, 1, Vertex::south_west).latitude); },
       0},
      {"one twelfth", [] { return static_cast<int>(one_twelfth()); }, 11},
      {"a tenth", [] { return static_cast<int>(tenth_of(0.125)); }, 11},
      {"first-level latitude", [] { return static_cast<int>(first_level_latitude(digit(53))); }, 11},
      {"first-level longitude", [] { return static_cast<int>(first_level_longitude(digit(39))); }, 11},
      {"level offset", [] { return static_cast<int>(level_offset(digit(4), 0.125)); }, 11},
      {"corner", [] { return static_cast<int>(corner_coordinate(35, 0.3, 0.008)); }, 11},
  };
  for (const Case& c : kCases) {
    sse_division_by_zero();
    EXPECT_EQ(error_of(c.computation), c.expected) << c.what;
    std::feclearexcept(FE_ALL_EXCEPT);
  }

  // Overflow of the x87 sum's store, in the second half of a north-east vertex.
  EXPECT_EQ(error_of([] { square_vertex(139, 1.7e308, 1, 1.7e308, Vertex::north_east); }), 6);
  EXPECT_EQ(error_of([] { cell_edge(1e308, 32767, 0); }), 6);
  // And of the corner's parts, each at the operation that raised it.
  EXPECT_EQ(error_of([] { level_offset(digit(9), 1.7e308); }), 6);             // the store
  EXPECT_EQ(error_of([] { corner_coordinate(1.7e308, 1.7e308, -1.7e308); }), 0);  // held wide
  EXPECT_EQ(error_of([] { corner_coordinate(1.7e308, 1.7e308, 0); }), 6);
  EXPECT_EQ(error_of([] { square_vertex(139, 35, 1, 1, Vertex::north_east); }), 0);
}

}  // namespace
}  // namespace zubrik::conversion
