// The text-to-number rule and the two roundings of a number to an integer.
//
// A number has one of four precision classes; its value is held as a double, which holds
// every value of every class exactly.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zubrik::textio {

enum class Precision : std::uint8_t { integer16, integer32, single, double_precision };

struct Number {
  double value = 0;
  Precision precision = Precision::integer16;
};

// The decimal form read from its first byte (sign, digit or point): optional sign,
// digits, optional point and digits, optional exponent letter E, e, D or d with optional
// sign and digits. Reading stops at the first byte that does not fit.
struct DecimalForm {
  std::size_t length = 0;         // bytes that fit the pattern
  bool has_digit = false;         // a digit before or after the point
  bool exponent_in_range = true;  // -511 to 511 with the point behind the last kept digit
  char exponent_letter = 0;       // 'E' or 'D' (upper-cased); 0 when none
  int significant_digits = 0;     // from the first non-zero digit, trailing zeros included
  long double value = 0;          // 64-bit significand, rounded to nearest, ties to even
};

DecimalForm read_decimal_form(std::string_view text);

// The precision class of a decimal form with the type mark behind it ("!", "#", "%",
// "&" or 0), and its value rounded into that class. `too_large` when the value does not
// fit the class it must have.
struct ClassifiedNumber {
  Number number;
  bool too_large = false;
};
ClassifiedNumber classify_decimal(const DecimalForm& form, char type_mark);

// The whole rule: leading blanks skipped, decimal or radix form or 0. Raises 6 for an
// exponent out of range or a value too large for its class.
Number text_to_number(std::string_view text);

// 2.5 -> 2, 3.5 -> 4, -2.5 -> -2. Raises 6 outside the integer range.
std::int16_t round_half_even_16(const Number& number);
std::int32_t round_half_even_32(const Number& number);

// 2.5 -> 3, -2.5 -> -3. Raises 6 outside the integer range.
std::int16_t round_half_away_16(long double x);
std::int32_t round_half_away_32(long double x);

// A whole number rounds to itself, and a signed integer of 32 bits or fewer is always in
// range: the byte positions of steps 75 and 88, formed from 16-bit values, need neither
// the floating-point rounding nor its check once per cell.
template <std::signed_integral Whole>
constexpr std::int32_t round_half_away_32(Whole whole) {
  static_assert(sizeof(Whole) <= sizeof(std::int32_t), "a wider integer may lie out of range");
  return whole;
}

}  // namespace zubrik::textio
