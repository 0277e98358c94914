// The coordinate picture's fast path against the decimal digit rule it stands in for:
// where the fast path answers, its field text must be the digit rule's, byte for byte.
// Held for every coordinate the conversion can produce (every mesh code text a record
// can hold, through the conversion's own geometry) and for millions of other doubles.
#include "textio/fixed_point_field.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/mesh_geometry.h"
#include "support/mesh_code_parts.h"
#include "textio/number_reading.h"
#include "textio/number_text.h"

namespace zubrik::textio {
namespace {

using conversion::Vertex;

std::string reference(double v, const NumericPicture& picture = kCoordinatePicture) {
  char text[kNumberTextCapacity];
  return std::string(text, reference_picture_field(v, picture, text));
}

std::optional<std::string> fast(double v, const NumericPicture& picture = kCoordinatePicture) {
  char text[kNumberTextCapacity];
  const std::size_t n = fixed_point_field(v, picture, text);
  if (n == kDeclined) return std::nullopt;
  return std::string(text, n);
}

// Counts the values the fast path declines and the ones it gets wrong; shows the first
// few wrong ones, so that a systematic fault stays readable.
struct Agreement {
  long values = 0;
  long declined = 0;
  long wrong = 0;

  void check(double v, const NumericPicture& picture = kCoordinatePicture) {
    ++values;
    const std::optional<std::string> got = fast(v, picture);
    if (!got) {
      ++declined;
      return;
    }
    const std::string expected = reference(v, picture);
    if (*got != expected && ++wrong <= 5) {
      ADD_FAILURE() << std::hexfloat << v << std::defaultfloat << " (" << v << ", picture "
                    << picture.integer_positions << "." << picture.decimal_positions
                    << "): the digit rule gives \"" << expected << "\", the fast path \"" << *got
                    << "\"";
    }
  }
};

TEST(FixedPointField, AnswersWithTheDigitRulesTextOrDeclines) {
  struct Case {
    double value;
    const char* text;  // nullptr: the fast path declines
  } cases[] = {
      {139.125, " 139.12500000"},
      {35.675000000000004, "  35.67500000"},
      {0.0, "   0.00000000"},
      {-0.0, "   0.00000000"},  // -0 is not negative
      {-1.5, "  -1.50000000"},
      {0.5, "   0.50000000"},
      {1234.5, "1234.50000000"},
      {-999.5, "-999.50000000"},
      {0.000000005, "   0.00000001"},   // 5.00000000000000010...e-9
      {-0.000000004, "  -0.00000000"},  // rounds to zero and keeps its sign
      {0.999999995, "   1.00000000"},   // carries into a new integer digit
      {12345.6, nullptr},               // overflows: the "%" text is the digit rule's
      {-1000.0, nullptr},
      {9999.999999999, nullptr},  // carries into a fifth digit
      {257.0 / 512, nullptr},     // an exact tie at the ninth decimal
      {1e-300, nullptr},          // outside 2^-30 to 2^14
      {16384.0, nullptr},
      {std::numeric_limits<double>::denorm_min(), nullptr},
      {INFINITY, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> got = fast(c.value);
    if (c.text == nullptr) {
      EXPECT_FALSE(got) << c.value << " gave \"" << got.value_or("") << "\"";
    } else {
      EXPECT_EQ(got.value_or("(declined)"), c.text) << c.value;
      EXPECT_EQ(reference(c.value), c.text) << c.value;
    }
  }
}

// Every coordinate the conversion writes, along one axis: the mesh corner from the three
// parts (steps 55 to 63), the square's far edge, every cell's near and far edge.
void axis_coordinates(const std::vector<double>& first_parts, const std::vector<double>& digits,
                      bool latitude, const conversion::StepConstants& s, Agreement& agreement) {
  using namespace conversion;
  const double second_step = latitude ? s.second_level_latitude : s.second_level_longitude;
  const double third_step = latitude ? s.third_level_latitude : s.third_level_longitude;
  const double cell_step = latitude ? s.cell_latitude : s.cell_longitude;
  const Vertex far = latitude ? Vertex::north_west : Vertex::south_east;
  auto far_edge = [&](double near, double step) {
    const Point p = square_vertex(near, near, step, step, far);
    return latitude ? p.latitude : p.longitude;
  };
  for (const double first : first_parts) {
    const Number code{first, Precision::double_precision};
    const double first_level = latitude ? first_level_latitude(code) : first_level_longitude(code);
    for (const double second : digits) {
      const double second_offset = level_offset({second, Precision::integer16}, second_step);
      for (const double third : digits) {
        const double corner = corner_coordinate(
            first_level, second_offset, level_offset({third, Precision::integer16}, third_step));
        agreement.check(corner);
        agreement.check(far_edge(corner, third_step));
        for (std::int16_t i = 0; i <= 9; ++i) {
          const double edge = cell_edge(cell_step, i, corner);
          agreement.check(edge);
          agreement.check(far_edge(edge, cell_step));
        }
      }
    }
  }
}

TEST(FixedPointField, AgreesWithTheDigitRuleOnEveryCoordinateTheConversionWrites) {
  std::feclearexcept(FE_ALL_EXCEPT);
  const conversion::StepConstants s = conversion::step_constants();

  const std::vector<double> two_byte_parts = testing::part_values(2);
  const std::vector<double> one_byte_parts = testing::part_values(1);
  ASSERT_EQ(one_byte_parts.size(), 10u);   // 0 to 9: anything else reads as 0
  ASSERT_GE(two_byte_parts.size(), 109u);  // -9 to 99, .1 to .9 and their spellings

  Agreement agreement;
  axis_coordinates(two_byte_parts, one_byte_parts, true, s, agreement);
  axis_coordinates(two_byte_parts, one_byte_parts, false, s, agreement);
  EXPECT_EQ(agreement.wrong, 0) << "of " << agreement.values << " coordinates";
  RecordProperty("coordinates", std::to_string(agreement.values));
  RecordProperty("declined", std::to_string(agreement.declined));
}

// Doubles with random significand bits in each binade of the fast path's domain, of
// both signs; the coordinate range of the conversion (-6 to 201) on its own as well.
TEST(FixedPointField, AgreesWithTheDigitRuleOnMillionsOfDoubles) {
  std::mt19937_64 random(0xC0FFEE5EED);
  std::uniform_int_distribution<int> binade(-30, 13);
  std::uniform_real_distribution<double> coordinate(-6.0, 201.0);
  Agreement agreement;
  for (int i = 0; i < 2'000'000; ++i) {
    const double fraction = std::ldexp(static_cast<double>(random() >> 12), -52);
    const double v = std::ldexp(1.0 + fraction, binade(random));
    agreement.check(v);
    agreement.check(-v);
    agreement.check(coordinate(random));
  }
  EXPECT_EQ(agreement.wrong, 0) << "of " << agreement.values << " values";
  RecordProperty("declined", std::to_string(agreement.declined));
}

// Values within a few units in the last place of a rounding boundary (x.xxxxxxxx5),
// where the fast path must decline rather than guess, and the other pictures it serves.
TEST(FixedPointField, AgreesNearRoundingBoundariesAndForOtherPictures) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<std::int64_t> hundred_millionths(0, 2000'0000'0000);
  Agreement agreement;
  for (int i = 0; i < 200'000; ++i) {
    double v = (static_cast<double>(hundred_millionths(random)) + 0.5) / 1e8;
    for (int step = 0; step < 4; ++step) v = std::nextafter(v, -INFINITY);
    for (int step = 0; step < 8; ++step, v = std::nextafter(v, INFINITY)) {
      agreement.check(v);
      agreement.check(-v);
    }
  }
  const NumericPicture pictures[] = {{1, 0}, {2, 1}, {3, 4}, {5, 6}, {9, 8}, {0, 8}};
  std::uniform_real_distribution<double> any(-20000.0, 20000.0);
  for (const NumericPicture& picture : pictures) {
    for (int i = 0; i < 100'000; ++i) agreement.check(any(random), picture);
  }
  EXPECT_EQ(agreement.wrong, 0) << "of " << agreement.values << " values";
}

}  // namespace
}  // namespace zubrik::textio
