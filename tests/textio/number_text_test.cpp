// Number texts: the decimal digit rule, free-form text, integer text and the coordinate
// picture "####.########", with an exact integer oracle for the picture.
#include "textio/number_text.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "textio/decimal_digits.h"

namespace zubrik::textio {
namespace {

__extension__ using Wide = unsigned __int128;

std::string field(double v) {
  char text[kNumberTextCapacity];
  return std::string(text, picture_field(v, kCoordinatePicture, text));
}

std::string free_form(double v) {
  char text[kNumberTextCapacity];
  return std::string(text, free_form_text(v, text));
}

std::string integer(std::int32_t v) {
  char text[kNumberTextCapacity];
  return std::string(text, integer_text(v, text));
}

struct Case {
  double value;
  const char* text;
};

void expect_fields(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(field(c.value), c.text) << std::hexfloat << c.value;
  }
}

double below(double v) { return std::nextafter(v, -INFINITY); }
double above(double v) { return std::nextafter(v, INFINITY); }

/* ==== the decimal digit rule ==== */

struct DigitCase {
  double value;
  int n;
  const char* digits;
  int exponent;
};

TEST(DecimalDigits, RetainsNDigitsRoundingOnDigitNPlusOne) {
  const DigitCase cases[] = {
      {123.0, -1, "", 2},  // nothing retained
      {4.9, 0, "", 0},     // n = 0: a first digit below 5 leaves nothing
      {5.0, 0, "1", 1},    // n = 0: 5 or more gives 1 one place up
      {0.07, 0, "1", -1},
      {1.25, 2, "13", 0},  // the deciding digit is 5 exactly: away from zero
      {1.35, 2, "14", 0},  // 1.350000000000000088...
      {1.5, 6, "15", 0},   // trailing zeros are not retained
      {999.6, 3, "1", 3},  // carry out of the first digit
      {999.4, 3, "999", 2},
      {0.05, 1, "5", -2},
      {-0.05, 1, "5", -2},  // the sign plays no part
      {1e300, 3, "1", 300},
      {1e-300, 3, "1", -300},
      {DBL_MAX, 15, "179769313486232", 308},
      {std::numeric_limits<double>::denorm_min(), 3, "494", -324},
      {0.1, 30, "100000000000000005551115123126", -1},  // exact binary expansion
  };
  for (const DigitCase& c : cases) {
    const DecimalDigits d = decimal_digits(c.value, c.n);
    EXPECT_EQ(std::string(d.digits.data(), d.count), c.digits) << c.value << " n=" << c.n;
    EXPECT_EQ(d.exponent, c.exponent) << c.value << " n=" << c.n;
  }
}

/* ==== free-form text ==== */

TEST(NumberText, FreeFormText) {
  const Case cases[] = {
      {0.0, " 0"},
      {-0.0, " 0"},  // a zero of either sign
      {139.125, " 139.125"},
      {-1.5, "-1.5"},
      {0.5, " .5"},  // no 0 before the point
      {-0.5, "-.5"},
      {1.5e-10, " .00000000015"},
      {0.03125, " .03125"},
      {1e-15, " .000000000000001"},  // 15 digits after the point, the most in this form
      {1234.0, " 1234"},             // integers as plain digits
      {2147483647.0, " 2147483647"},
      {-2147483648.0, "-2147483648"},
      {1e14, " 100000000000000"},
      {123456789012345.0, " 123456789012345"},
      {35.6666666666667, " 35.6666666666667"},  // 15 significant digits
      {106.0 / 3, " 35.3333333333333"},
      {1.0 / 3, " .333333333333333"},
      {2.0 / 3, " .666666666666667"},
      {0.1 + 0.2, " .3"},  // 0.30000000000000004 to 15 digits
      {below(1.0), " 1"},  // carry out of fifteen 9s
      {below(100.0), " 100"},
      {-below(100.0), "-100"},
      {1.000030517578125, " 1.00003051757813"},  // exact tie at the 16th digit: away
      {9999.999999999, " 9999.999999999"},
  };
  for (const Case& c : cases) EXPECT_EQ(free_form(c.value), c.text) << c.value;
}

/* ==== integer items ==== */

TEST(NumberText, IntegerText) {
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {
      {123, " 123 "},
      {-5, "-5 "},
      {0, " 0 "},
      {2147483647, " 2147483647 "},
      {-2147483648, "-2147483648 "},
      {-32768, "-32768 "},
      {32767, " 32767 "},
      {1000000000, " 1000000000 "},
  };
  for (const auto& c : cases) EXPECT_EQ(integer(c.value), c.text) << c.value;
}

TEST(NumberText, IntegerTextIsTheFreeFormTextAndABlank) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
  for (int i = 0; i < 10000; ++i) {
    const std::int32_t v = any(random) >> (i % 31);  // every length of digits
    ASSERT_EQ(integer(v), free_form(v) + " ") << v;
  }
}

/* ==== the coordinate picture ==== */

TEST(NumericPicture, ReadFromItsText) {
  const struct {
    std::string_view text;
    bool valid;
    int integer_positions;
    int decimal_positions;
  } cases[] = {
      // the coordinate picture is the picture of its text
      {"####.########", true, kCoordinatePicture.integer_positions,
       kCoordinatePicture.decimal_positions},
      {"#", true, 1, 0},
      {".##", true, 0, 2},
      {"##.", true, 2, 0},
      {"", false, 0, 0},
      {".", false, 0, 0},
      {"#.#.#", false, 0, 0},
      {"##x", false, 0, 0},
      {"###############################", false, 0, 0},  // 31 positions
  };
  for (const auto& c : cases) {
    const std::optional<NumericPicture> picture = parse_numeric_picture(c.text);
    ASSERT_EQ(picture.has_value(), c.valid) << c.text;
    if (!picture) continue;
    EXPECT_EQ(picture->integer_positions, c.integer_positions) << c.text;
    EXPECT_EQ(picture->decimal_positions, c.decimal_positions) << c.text;
  }
}

TEST(PictureField, FittedFields) {
  expect_fields({
      {139.125, " 139.12500000"},
      {35.6666666666667, "  35.66666667"},
      {0.0, "   0.00000000"},
      {-1.5, "  -1.50000000"},
      {0.5, "   0.50000000"},
      {1234.5, "1234.50000000"},
      {-999.5, "-999.50000000"},
      {0.1, "   0.10000000"},
      {0x1p-10, "   0.00097656"},
      {1.0 / 3, "   0.33333333"},
      {35.675000000000004, "  35.67500000"},
  });
}

TEST(PictureField, ValuesTooSmallForTheEighthDecimal) {
  expect_fields({
      {0.000000005, "   0.00000001"},   // keeps one digit after carrying
      {0.000000004, "   0.00000000"},   // keeps none
      {-0.000000004, "  -0.00000000"},  // and still carries its minus sign
      {-0.0, "   0.00000000"},          // -0 is not negative
      {0.000000015, "   0.00000001"},   // 1.49999999999999986...e-8
      {0.0000000149999, "   0.00000001"},
      {-0.000000005, "  -0.00000001"},
      {1e-300, "   0.00000000"},
  });
}

// Ties at the ninth decimal with an even eighth decimal, where half away from zero and
// half to even part. Each is N / 512 with N a multiple of 5^E, so that scaling into
// [1, 10) divides exactly and the digit rule sees the tie itself.
TEST(PictureField, TiesAtTheNinthDecimalRoundAwayFromZero) {
  expect_fields({
      {257.0 / 512, "   0.50195313"},     // 0.501953125
      {513.0 / 512, "   1.00195313"},     // 1.001953125
      {5125.0 / 512, "  10.00976563"},    // 10.009765625
      {51225.0 / 512, " 100.04882813"},   // 100.048828125
      {512125.0 / 512, "1000.24414063"},  // 1000.244140625
      {-257.0 / 512, "  -0.50195313"},
      {-513.0 / 512, "  -1.00195313"},
      {-51225.0 / 512, "-100.04882813"},
  });
}

// The doubles nearest to x.xxxxxxxx5 lie above or below the decimal tie; only their
// exact value decides, and rounding up carries into the next power of ten.
TEST(PictureField, CarriesAcrossAPowerOfTen) {
  expect_fields({
      {0.999999995, "   1.00000000"},  // 0.99999999500000003...
      {below(0.999999995), "   0.99999999"},
      {above(0.999999995), "   1.00000000"},
      {-0.999999995, "  -1.00000000"},
      {9.999999995, "   9.99999999"},  // 9.99999999499999958...
      {below(9.999999995), "   9.99999999"},
      {above(9.999999995), "  10.00000000"},
      {99.999999995, "  99.99999999"},  // 99.99999999499999603...
      {below(99.999999995), "  99.99999999"},
      {above(99.999999995), " 100.00000000"},
      {999.999999995, "1000.00000000"},  // 999.99999999500005...
      {below(999.999999995), " 999.99999999"},
      {below(1.0), "   1.00000000"},
      {below(100.0), " 100.00000000"},
  });
}

TEST(PictureField, AroundOneThousandAndTenThousand) {
  expect_fields({
      {999.99999999, " 999.99999999"},
      {below(1000.0), "1000.00000000"},
      {1000.0, "1000.00000000"},
      {above(1000.0), "1000.00000000"},
      {1000.000000004, "1000.00000000"},
      {9999.99999999, "9999.99999999"},
      {9999.999999995, "9999.99999999"},  // 9999.99999999499959...
      {below(9999.999999995), "9999.99999999"},
      {above(9999.999999995), "% 9999.999999995"},  // carries into a fifth digit
      {9999.999999999, "% 9999.999999999"},
      {below(10000.0), "% 10000"},
      {10000.0, "% 10000"},
      {10000.000000001, "% 10000.000000001"},
      {12345.6, "% 12345.6"},
      {1e14, "% 100000000000000"},
  });
}

// A negative value has three integer positions: the minus sign takes the fourth.
TEST(PictureField, NegativeValuesNearMinusOneThousand) {
  expect_fields({
      {-999.99999999, "-999.99999999"},
      {-999.999999994, "-999.99999999"},
      {-999.999999995, "%-999.999999995"},  // -999.99999999500005...
      {-999.999999996, "%-999.999999996"},
      {above(-999.999999995), "-999.99999999"},
      {-below(1000.0), "%-1000"},
      {-1000.0, "%-1000"},
      {-1234.5, "%-1234.5"},
  });
}

/* ==== the picture against an exact oracle ==== */

// How close to a tie, relative to the value, the rounding is left open. Scaling into
// [1, 10) by powers of ten in double-extended arithmetic is exact only to a few units
// of 2^-64, so a value nearer than this to a tie may round either way; the conversion's
// own coordinates never lie that near and are checked with no slack at all.
constexpr long double kScalingSlack = 0x1p-58L;

// |v| x 10^decimals rounded half away from zero, from the exact binary value
// |v| = M x 2^-k: (M x 10^decimals + 2^(k-1)) >> k. Near a tie, also the other rounding.
std::vector<Wide> exact_scaled(double v, int decimals, long double slack) {
  int binary_exponent = 0;
  const double fraction = std::frexp(std::fabs(v), &binary_exponent);
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int k = 53 - binary_exponent;
  Wide product = significand;
  for (int i = 0; i < decimals; ++i) product *= 10;
  if (k <= 0) return {product << -k};
  const Wide half = static_cast<Wide>(1) << (k - 1);
  const Wide rest = product & ((half << 1) - 1);
  const Wide down = product >> k;
  const Wide nearest = rest >= half ? down + 1 : down;
  const Wide distance = rest >= half ? rest - half : half - rest;
  if (static_cast<long double>(distance) < static_cast<long double>(product) * slack) {
    return {nearest, rest >= half ? down : down + 1};
  }
  return {nearest};
}

std::uint64_t power_of_ten(int n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

int digit_count(std::uint64_t n) {
  int count = 1;
  while (n >= 10) n /= 10, ++count;
  return count;
}

// Free-form texts to 15 significant digits, for 1 <= |v| < 10^15.
std::vector<std::string> exact_free_forms(double v, long double slack) {
  const auto whole = static_cast<std::uint64_t>(std::fabs(v));  // exact truncation
  const int decimals = 15 - digit_count(whole);
  std::vector<std::string> texts;
  for (const Wide q : exact_scaled(v, decimals, slack)) {
    const auto integer_part = static_cast<std::uint64_t>(q / power_of_ten(decimals));
    auto fraction = static_cast<std::uint64_t>(q % power_of_ten(decimals));
    int fraction_digits = decimals;
    while (fraction_digits > 0 && fraction % 10 == 0) fraction /= 10, --fraction_digits;
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%c%llu", v < 0 ? '-' : ' ',
                                static_cast<unsigned long long>(integer_part));
    if (fraction_digits > 0) {
      std::snprintf(text + n, sizeof text - n, ".%0*llu", fraction_digits,
                    static_cast<unsigned long long>(fraction));
    }
    texts.emplace_back(text);
  }
  return texts;
}

// The field texts the exact value allows: the one rounded half away from zero, and
// near a tie the other rounding as well.
std::vector<std::string> exact_fields(double v, long double slack) {
  const bool negative = v < 0;
  const int room = negative ? 3 : 4;
  std::vector<std::string> texts;
  for (const Wide q : exact_scaled(v, 8, slack)) {
    const auto integer_part = static_cast<std::uint64_t>(q / 100000000);
    const auto decimals = static_cast<std::uint64_t>(q % 100000000);
    const int width = digit_count(integer_part);
    if (width > room) {
      for (const std::string& free : exact_free_forms(v, slack)) texts.push_back("%" + free);
      continue;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%*s%s%llu.%08llu", room - width, "", negative ? "-" : "",
                  static_cast<unsigned long long>(integer_part),
                  static_cast<unsigned long long>(decimals));
    texts.emplace_back(text);
  }
  return texts;
}

std::string exact_field(double v) { return exact_fields(v, 0).front(); }

TEST(PictureOracle, AgreesWithTheWorkedValues) {
  EXPECT_EQ(exact_field(139.125), " 139.12500000");
  EXPECT_EQ(exact_field(-0.000000004), "  -0.00000000");
  EXPECT_EQ(exact_field(513.0 / 512), "   1.00195313");
  EXPECT_EQ(exact_field(9999.999999999), "% 9999.999999999");
  EXPECT_EQ(exact_field(below(10000.0)), "% 10000");
  EXPECT_EQ(exact_field(-1000.0), "%-1000");
  EXPECT_EQ(exact_field(12345.6), "% 12345.6");
}

// Counts mismatches and shows only the first few, so a systematic fault stays readable.
void expect_exact_fields(const std::vector<double>& values, long double slack) {
  int mismatches = 0;
  for (const double v : values) {
    const std::vector<std::string> allowed = exact_fields(v, slack);
    const std::string got = field(v);
    if (std::find(allowed.begin(), allowed.end(), got) == allowed.end() && ++mismatches <= 5) {
      ADD_FAILURE() << std::hexfloat << v << std::defaultfloat << " (" << v << "): expected \""
                    << allowed.front() << "\", got \"" << got << "\"";
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << values.size() << " values";
}

TEST(PictureOracle, RandomDoublesMatchTheirExactDecimalValue) {
  // Every binade from 2^-10 to 2^13 equally often, with random significand bits.
  std::mt19937_64 random(0x5eed2024);
  std::uniform_int_distribution<int> binade(-10, 13);
  std::vector<double> values;
  values.reserve(400000);
  while (values.size() < 400000) {
    const std::uint64_t significand_bits = random() >> 12;
    const double v =
        std::ldexp(1.0 + std::ldexp(static_cast<double>(significand_bits), -52), binade(random));
    if (v > 9999) continue;
    values.push_back(v);
    values.push_back(-v);
  }
  expect_exact_fields(values, kScalingSlack);
}

// Coordinates as the conversion computes them: each stored step result a double, every
// intermediate within a step with a 64-bit significand.
double stored(long double v) { return static_cast<double>(v); }

constexpr double kSecondLatitudeStep = std::bit_cast<double>(0x3FB5555555555555ull);
constexpr double kSecondLongitudeStep = std::bit_cast<double>(0x3FC0000000000000ull);
constexpr double kThirdLatitudeStep = std::bit_cast<double>(0x3F81111111111111ull);
constexpr double kThirdLongitudeStep = std::bit_cast<double>(0x3F8999999999999Aull);
constexpr double kCellLatitudeStep = std::bit_cast<double>(0x3F4B4E81B4E81B4Eull);
constexpr double kCellLongitudeStep = std::bit_cast<double>(0x3F547AE147AE147Bull);

double corner_latitude(int d12, int d5, int d7) {
  const double first = stored(static_cast<long double>(d12) * 2 / 3);
  const double second = stored(static_cast<long double>(d5) * kSecondLatitudeStep);
  const double third = stored(static_cast<long double>(d7) * kThirdLatitudeStep);
  return stored(static_cast<long double>(first) + second + third);
}

double corner_longitude(int d34, int d6, int d8) {
  const double first = stored(static_cast<long double>(d34) + 100);
  const double second = stored(static_cast<long double>(d6) * kSecondLongitudeStep);
  const double third = stored(static_cast<long double>(d8) * kThirdLongitudeStep);
  return stored(static_cast<long double>(first) + second + third);
}

// The corner, the far edge of the square and every cell's near and far edge along one axis.
void add_edges(double corner, double third_step, double cell_step, std::vector<double>& out) {
  out.push_back(corner);
  out.push_back(stored(static_cast<long double>(corner) + third_step));
  for (int i = 0; i <= 9; ++i) {
    const double edge = stored(static_cast<long double>(cell_step) * i + corner);
    out.push_back(edge);
    out.push_back(stored(static_cast<long double>(edge) + cell_step));
  }
}

// Latitudes depend on d12, d5 and d7 only, longitudes on d34, d6 and d8: together these
// are every coordinate of every mesh code from 3022 to 6853 with digits 0 to 9.
TEST(PictureOracle, EveryMeshCoordinateMatchesItsExactDecimalValue) {
  ASSERT_EQ(corner_latitude(53, 4, 1), 35.675000000000004);  // mesh 53394611
  ASSERT_EQ(corner_longitude(39, 6, 1), 139.7625);

  std::vector<double> values;
  for (int d12 = 30; d12 <= 68; ++d12) {
    for (int d5 = 0; d5 <= 9; ++d5) {
      for (int d7 = 0; d7 <= 9; ++d7) {
        add_edges(corner_latitude(d12, d5, d7), kThirdLatitudeStep, kCellLatitudeStep, values);
      }
    }
  }
  for (int d34 = 22; d34 <= 53; ++d34) {
    for (int d6 = 0; d6 <= 9; ++d6) {
      for (int d8 = 0; d8 <= 9; ++d8) {
        add_edges(corner_longitude(d34, d6, d8), kThirdLongitudeStep, kCellLongitudeStep, values);
      }
    }
  }
  expect_exact_fields(values, 0);
}

}  // namespace
}  // namespace zubrik::textio
