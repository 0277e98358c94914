// A record's geometry computed at once gives the checked steps' values bit for bit, for
// every corner a mesh code can give; and where one of its operations raises a flag it
// says so and leaves the flags clear, so that the checked steps meet the error
// themselves, at their own operation.
#include "conversion/record_geometry.h"

#include <bit>
#include <cfenv>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/extended_arithmetic.h"
#include "conversion/mesh_geometry.h"
#include "support/mesh_code_parts.h"
#include "support/run_errors.h"

namespace zubrik::conversion {
namespace {

using testing::error_of;

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// A latitude depends on the mesh code's parts 1-2, 5 and 7 alone, a longitude on 3-4, 6
// and 8: every value a text can give there.
std::vector<double> every_corner(double (*first_level)(const textio::Number&), double second,
                                 double third) {
  const std::vector<double> codes = testing::part_values(2);
  const std::vector<double> digits = testing::part_values(1);
  std::vector<double> corners;
  for (const double code : codes) {
    const double first = first_level({code, textio::Precision::double_precision});
    for (const double second_digit : digits) {
      for (const double third_digit : digits) {
        corners.push_back(corner_coordinate(
            first, level_offset({second_digit, textio::Precision::integer16}, second),
            level_offset({third_digit, textio::Precision::integer16}, third)));
      }
    }
  }
  return corners;
}

TEST(RecordGeometry, IsTheCheckedStepsValuesForEveryCorner) {
  const StepConstants s = step_constants();
  const std::vector<double> latitudes =
      every_corner(first_level_latitude, s.second_level_latitude, s.third_level_latitude);
  const std::vector<double> longitudes =
      every_corner(first_level_longitude, s.second_level_longitude, s.third_level_longitude);
  ASSERT_EQ(latitudes.size(), longitudes.size());
  ASSERT_GE(latitudes.size(), 109u * 10 * 10);
  for (std::size_t n = 0; n < latitudes.size(); ++n) {
    const double x = longitudes[n];
    const double y = latitudes[n];
    RecordGeometry g;
    ASSERT_TRUE(compute_record_geometry(x, y, s, g)) << n;
    const Point square =
        square_vertex(x, y, s.third_level_longitude, s.third_level_latitude, Vertex::north_east);
    ASSERT_EQ(bits(g.square_east), bits(square.longitude)) << n;
    ASSERT_EQ(bits(g.square_north), bits(square.latitude)) << n;
    for (std::int16_t i = 0; i < kCellsPerSide; ++i) {
      const double south = cell_edge(s.cell_latitude, i, y);
      const double west = cell_edge(s.cell_longitude, i, x);
      const Point cell = square_vertex(west, south, s.cell_longitude, s.cell_latitude,
                                       Vertex::north_east);
      ASSERT_EQ(bits(g.row_south[i]), bits(south)) << n << " row " << i;
      ASSERT_EQ(bits(g.column_west[i]), bits(west)) << n << " column " << i;
      ASSERT_EQ(bits(g.row_north[i]), bits(cell.latitude)) << n << " row " << i;
      ASSERT_EQ(bits(g.column_east[i]), bits(cell.longitude)) << n << " column " << i;
    }
  }
}

// A corner no mesh code gives, a signalling NaN (the one operand that makes these sums
// raise a flag: a finite corner plus a step rounds to a finite double), in either
// coordinate: the computation says so and clears the flags, so that the checked steps
// before the NaN is met raise nothing and the first that meets it raises invalid (5).
TEST(RecordGeometry, AFlagRaisedInItLeavesTheErrorToTheCheckedStepThatMeetsIt) {
  const StepConstants s = step_constants();
  const double nan = std::numeric_limits<double>::signaling_NaN();
  const double w = s.third_level_longitude;
  const double h = s.third_level_latitude;
  struct Case {
    const char* what;
    double x, y;
    int south_east, north_east, row_latitude, cell_longitude;  // the errors the steps raise
  };
  const Case cases[] = {
      {"latitude", 139.0, nan, 0, 5, 5, 0},
      {"longitude", nan, 35.0, 5, 5, 0, 5},
  };
  for (const Case& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    RecordGeometry g;
    EXPECT_FALSE(compute_record_geometry(c.x, c.y, s, g)) << c.what;
    EXPECT_EQ(raised_exceptions(), 0) << c.what;
    EXPECT_EQ(error_of([&] { square_vertex(c.x, c.y, w, h, Vertex::south_east); }), c.south_east)
        << c.what;
    EXPECT_EQ(error_of([&] { square_vertex(c.x, c.y, w, h, Vertex::north_east); }), c.north_east)
        << c.what;
    EXPECT_EQ(error_of([&] { cell_edge(s.cell_latitude, 0, c.y); }), c.row_latitude) << c.what;
    EXPECT_EQ(error_of([&] { cell_edge(s.cell_longitude, 3, c.x); }), c.cell_longitude) << c.what;
    std::feclearexcept(FE_ALL_EXCEPT);
  }
}

}  // namespace
}  // namespace zubrik::conversion
