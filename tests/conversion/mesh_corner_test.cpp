// The mesh corner computed at once gives the values of steps 55 to 63 bit for bit, for every
// part a mesh code of eight digits can have; it takes no other code, and no code while a
// flag is raised, which it leaves for the steps to meet.
#include "conversion/mesh_corner.h"

#include <bit>
#include <cfenv>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "conversion/extended_arithmetic.h"
#include "conversion/mesh_geometry.h"

namespace zubrik::conversion {
namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

std::string two_digits(int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }
char digit(int n) { return static_cast<char>('0' + n); }
textio::Number number(int n) { return {static_cast<double>(n), textio::Precision::integer16}; }

// Every latitude part (code, second-level row, third-level row) and, shuffled beside it,
// every longitude part.
TEST(MeshCorner, IsTheStepsValuesForEveryCodeOfEightDigits) {
  const StepConstants s = conversion::step_constants();
  int compared = 0;
  for (int latitude = 0; latitude <= 99; ++latitude) {
    for (int row = 0; row <= 9; ++row) {
      for (int third_row = 0; third_row <= 9; ++third_row) {
        const int longitude = (latitude * 37 + 11) % 100;
        const int column = 9 - row;
        const int third_column = third_row * 3 % 10;
        const std::string code = two_digits(latitude) + two_digits(longitude) + digit(row) +
                                 digit(column) + digit(third_row) + digit(third_column);
        MeshCorner corner;
        ASSERT_TRUE(compute_mesh_corner(code, s, corner)) << code;
        const double first_latitude = first_level_latitude(number(latitude));
        const double first_longitude = first_level_longitude(number(longitude));
        const double second_latitude = level_offset(number(row), s.second_level_latitude);
        const double second_longitude = level_offset(number(column), s.second_level_longitude);
        const double third_latitude = level_offset(number(third_row), s.third_level_latitude);
        const double third_longitude = level_offset(number(third_column), s.third_level_longitude);
        ASSERT_EQ(bits(corner.first_level_latitude), bits(first_latitude)) << code;
        ASSERT_EQ(bits(corner.first_level_longitude), bits(first_longitude)) << code;
        ASSERT_EQ(bits(corner.second_level_latitude_offset), bits(second_latitude)) << code;
        ASSERT_EQ(bits(corner.second_level_longitude_offset), bits(second_longitude)) << code;
        ASSERT_EQ(bits(corner.third_level_latitude_offset), bits(third_latitude)) << code;
        ASSERT_EQ(bits(corner.third_level_longitude_offset), bits(third_longitude)) << code;
        ASSERT_EQ(bits(corner.latitude),
                  bits(corner_coordinate(first_latitude, second_latitude, third_latitude)))
            << code;
        ASSERT_EQ(bits(corner.longitude),
                  bits(corner_coordinate(first_longitude, second_longitude, third_longitude)))
            << code;
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 10000);
  EXPECT_EQ(raised_exceptions(), 0);
}

TEST(MeshCorner, TakesOnlyEightDigits) {
  const StepConstants s = conversion::step_constants();
  MeshCorner corner;
  for (const char* code : {"5339461", "533946111", "", "5339461 ", " 5339461", "5339-611",
                           "+5339461", "53394A11", "5339461\x1a"}) {
    EXPECT_FALSE(compute_mesh_corner(code, s, corner)) << '"' << code << '"';
  }
  EXPECT_TRUE(compute_mesh_corner("00000000", s, corner));
  EXPECT_EQ(corner.longitude, 100);
  EXPECT_EQ(corner.latitude, 0);
}

// A flag raised before (by a library the host called) is the steps' to meet at their
// first operation: the corner is not computed, and the flag stays.
TEST(MeshCorner, LeavesAFlagRaisedBeforeToTheSteps) {
  const StepConstants s = conversion::step_constants();
  for (const int flag : {FE_OVERFLOW, FE_INVALID, FE_DIVBYZERO}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(flag);
    MeshCorner corner;
    EXPECT_FALSE(compute_mesh_corner("53394611", s, corner)) << flag;
    EXPECT_NE(raised_exceptions() & flag, 0) << flag;
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
}  // namespace zubrik::conversion
