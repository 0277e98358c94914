// The text-to-number rule and the roundings, as area fields, mesh-code digits and
// the cell block start use them.
#include "textio/number_reading.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/binary128_rounding.h"
#include "core/run_error.h"
#include "support/run_errors.h"
#include "textio/exact_decimal.h"

namespace zubrik::textio {
namespace {

using testing::error_of;

// The area value of a 7-byte field: half-even rounding to 32 bits of its number.
std::int32_t area_value(std::string_view field) {
  return round_half_even_32(text_to_number(field));
}

struct AreaCase {
  const char* field;
  std::int32_t value;
};

TEST(AreaField, DecodesTheFieldsOperatorsMeet) {
  const AreaCase cases[] = {
      {"     12", 12},   {"   12.5", 12},
      {"   13.5", 14},   {"  -12.5", -12},
      {"    0.5", 0},    {"    1.5", 2},
      {"  1 234", 1},    {"  1,234", 1},
      {"12abc  ", 12},   {"   +.5 ", 0},
      {"  - 5  ", 0},    {"    ABC", 0},
      {"       ", 0},    {"  &H1F ", 31},
      {"  &o17 ", 15},   {" &HFFFF", 65535},
      {"  &H   ", 0},    {"  &17  ", 0},
      {"1.5E+01", 15},   {"2.5E+00", 2},
      {"1.25D+1", 12},   {"99999E4", 999990016},
      {"", 0},           {"  12", 12},
      {"\t12", 0},       {"-.", 0},
      {". 5", 0},        {"&HG", 0},
      {"&O8", 0},        {"&H", 0},
      {"0001200", 1200},
  };
  for (const AreaCase& c : cases) {
    EXPECT_EQ(area_value(c.field), c.value) << "[" << c.field << "]";
  }
}

TEST(AreaField, OverflowIsError6) {
  for (const char* field : {"   1E10", "1E9999 ", "1D-9999", "3000000000", "&HFFFFFFFF"}) {
    EXPECT_EQ(error_of([&] { area_value(field); }), 6) << "[" << field << "]";
  }
}

struct ClassCase {
  const char* text;
  Precision precision;
  double value;
};

TEST(TextToNumber, PrecisionClasses) {
  const ClassCase cases[] = {
      {"12", Precision::integer16, 12},
      {"-32768", Precision::integer16, -32768},
      {"40000", Precision::integer32, 40000},
      {"12.0", Precision::integer16, 12},
      {"3000000000", Precision::double_precision, 3e9},  // whole, past 32 bits, 10 digits
      {"1.5", Precision::single, 1.5},
      {"0.1", Precision::single, static_cast<float>(0.1)},
      {"1.234567", Precision::single, static_cast<float>(1.234567)},
      {"1.2345678", Precision::double_precision, 1.2345678},    // 8 significant digits
      {"0.10000", Precision::single, static_cast<float>(0.1)},  // 5 significant digits
      {"0.10000000", Precision::double_precision, 0.1},         // trailing zeros count
      {"12!", Precision::single, 12},
      {"12#", Precision::double_precision, 12},
      {"12%", Precision::integer16, 12},
      {"40000%", Precision::integer32, 40000},
      {"1.5%", Precision::single, 1.5},
      {"12&", Precision::integer32, 12},
      {"1.5&", Precision::double_precision, 1.5},
      {"1E2", Precision::single, 100},
      {"1e2%", Precision::single, 100},  // an exponent letter decides before a type mark
      {"1D2", Precision::double_precision, 100},
      {"1E", Precision::single, 1},  // an exponent letter without digits: exponent 0
      {"1E+", Precision::single, 1},
      {"1E38", Precision::single, static_cast<float>(1e38)},
      {"1D-400", Precision::double_precision, 0},  // too small: 0, no error
      {"0E9999", Precision::single, 0},            // no non-zero digit: 0 whatever the exponent
      {"&H10", Precision::double_precision, 16},
      {"+7", Precision::integer16, 7},
      {"-", Precision::integer16, 0},
  };
  for (const ClassCase& c : cases) {
    const std::string text = c.text;
    const Number n = text_to_number(text);
    EXPECT_EQ(n.precision, c.precision) << text;
    EXPECT_EQ(n.value, c.value) << text;
  }
}

// The text-to-number rule's general reading: the decimal form up to the first blank and
// the class of its value, from the type mark behind it.
Number by_the_decimal_form(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  const std::string_view rest = text.substr(start);
  const std::string_view number_text = rest.substr(0, rest.find(' '));
  const DecimalForm form = read_decimal_form(number_text);
  const char mark = form.length < number_text.size() ? number_text[form.length] : '\0';
  return classify_decimal(form, mark).number;
}

// Digits up to the end or a blank are read without the general decimal form: the same
// value and class, for every count of digits up to the 9 so read and beyond.
TEST(TextToNumber, PlainDigitsAsTheDecimalFormReadsThem) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> digit(0, 9);
  int compared = 0;
  for (std::size_t digits = 1; digits <= 12; ++digits) {
    for (int trial = 0; trial < 400; ++trial) {
      std::string number;
      for (std::size_t i = 0; i < digits; ++i) number += static_cast<char>('0' + digit(random));
      if (trial == 0) number = std::string(digits, '9');
      if (trial == 1) number = std::string(digits, '0');
      if (trial == 2) number = "3276" + std::string(digits > 4 ? digits - 4 : 0, '7');
      for (const std::string& text : {number, "  " + number, number + " ", " " + number + " 12",
                                      number + "  x", "   " + number + "!"}) {
        const Number read = text_to_number(text);
        const Number expected = by_the_decimal_form(text);
        ASSERT_EQ(read.value, expected.value) << '"' << text << '"';
        ASSERT_EQ(read.precision, expected.precision) << '"' << text << '"';
        ++compared;
      }
    }
  }
  EXPECT_EQ(text_to_number("32767").precision, Precision::integer16);
  EXPECT_EQ(text_to_number("32768").precision, Precision::integer32);
  EXPECT_EQ(text_to_number("999999999").precision, Precision::integer32);
  EXPECT_EQ(text_to_number("2147483648").precision, Precision::double_precision);
  EXPECT_GT(compared, 12 * 400 * 6 - 1);
}

TEST(TextToNumber, ValuesTooLargeForTheirClassAreError6) {
  for (const char* text : {"1E39", "1D309", "400000000000000000000000000000000000000!", "1E512",
                           "1D-512", "1e100", "1E40000000000000000000"}) {
    EXPECT_EQ(error_of([&] { text_to_number(text); }), 6) << text;
  }
  // Without an exponent letter or mark, a value too large for a single becomes a double.
  EXPECT_EQ(text_to_number("4000000000000000000000000000000000000000.5").precision,
            Precision::double_precision);
}

TEST(TextToNumber, KeepsTwentyEightSignificantDigits) {
  // Digits beyond the 28th still move the point before it, and are ignored after it.
  EXPECT_EQ(text_to_number("123456789012345678901234567890").value,
            1.2345678901234567890123456789e29);
  EXPECT_EQ(text_to_number("1.00000000000000000000000000009").value, 1.0);
  // Zeros before the first significant digit only move the point.
  EXPECT_EQ(text_to_number("0." + std::string(600, '0') + "1D599").value, 0.01);
  EXPECT_EQ(error_of([] { text_to_number("1" + std::string(511, '0') + "D0"); }), 6);
}

TEST(TextToNumber, FormsTheValueWithA64BitSignificandBeforeTheDouble) {
  // 1 + 2^-53 + a little: 64 bits keep 1 + 2^-53 exactly, and that tie then rounds to
  // even, to 1. A direct rounding of the decimal to a double would give 1 + 2^-52.
  const Number n = text_to_number("1.000000000000000111022302463D0");
  EXPECT_EQ(n.value, 1.0);
  EXPECT_NE(std::strtod("1.000000000000000111022302463", nullptr), 1.0);
}

TEST(ExactDecimal, MatchesACorrectlyRoundedReader) {
  std::mt19937_64 random(20261218);
  for (int i = 0; i < 20000; ++i) {
    const int digit_count = 1 + static_cast<int>(random() % 28);
    std::string digits;
    DecimalSignificand significand = 0;
    for (int d = 0; d < digit_count; ++d) {
      const int digit = static_cast<int>(random() % 10);
      digits.push_back(static_cast<char>('0' + digit));
      significand = significand * 10 + static_cast<unsigned>(digit);
    }
    if (significand == 0) continue;
    const int exponent = static_cast<int>(random() % 1023) - 511;
    const std::string text = digits + "e" + std::to_string(exponent);
    // A binary128 long double's reading rounded again to 64 bits: that second rounding
    // differs from a single one only where the first lands on a 64-bit tie, one in 2^49.
    EXPECT_EQ(decimal_to_extended(significand, exponent),
              core::rounded_to_64_bits(std::strtold(text.c_str(), nullptr)))
        << text;
  }
}

struct RoundingCase {
  double value;
  int half_even;
  int half_away;
};

TEST(Rounding, HalfEvenAndHalfAway) {
  const RoundingCase cases[] = {
      {2.5, 2, 3},
      {3.5, 4, 4},
      {-2.5, -2, -3},
      {-3.5, -4, -4},
      {0.5, 0, 1},
      {-0.5, 0, -1},
      {1.4999, 1, 1},
      {0, 0, 0},
      {32767.4, 32767, 32767},
      {-32768.4, -32768, -32768},
      {-32768.5, -32768, -32769},
  };
  for (const RoundingCase& c : cases) {
    const Number n{c.value, Precision::double_precision};
    EXPECT_EQ(round_half_even_32(n), c.half_even) << c.value;
    EXPECT_EQ(round_half_away_32(c.value), c.half_away) << c.value;
  }
}

TEST(Rounding, OutOfRangeIsError6) {
  EXPECT_EQ(error_of([] { round_half_even_16({32767.5, Precision::double_precision}); }), 6);
  EXPECT_EQ(round_half_even_16({-32768.5, Precision::double_precision}), -32768);
  EXPECT_EQ(error_of([] { round_half_away_16(-32768.5L); }), 6);
  EXPECT_EQ(error_of([] { round_half_even_32({2147483647.5, Precision::double_precision}); }), 6);
  EXPECT_EQ(error_of([] { round_half_away_32(2147483647.5L); }), 6);
  EXPECT_EQ(round_half_away_32(-2147483648.0L), INT32_MIN);
}

}  // namespace
}  // namespace zubrik::textio
