#include "textio/number_text.h"

#include <cmath>
#include <cstdlib>

#include "textio/decimal_digits.h"
#include "textio/fixed_point_field.h"

namespace zubrik::textio {
namespace {

constexpr int kSignificantDigits = 15;  // of a double
constexpr char kOverflowMarker = '%';
// Keeps every field text and the digits it needs inside kNumberTextCapacity.
constexpr int kLongestPicture = 30;

// The digit at index i of the retained digits, 0 once they run out.
char digit_at(const DecimalDigits& d, int i) { return i < d.count ? d.digits[i] : '0'; }

std::size_t exponent_form(const DecimalDigits& d, char* out) {
  // Never reached by the conversion's values; "1.5E+20" and "1.5E-20" keep them readable.
  std::size_t n = 0;
  out[n++] = digit_at(d, 0);
  if (d.count > 1) {
    out[n++] = '.';
    for (int i = 1; i < d.count; ++i) out[n++] = d.digits[i];
  }
  out[n++] = 'E';
  out[n++] = d.exponent < 0 ? '-' : '+';
  const int magnitude = std::abs(d.exponent);
  if (magnitude >= 100) out[n++] = static_cast<char>('0' + magnitude / 100);
  out[n++] = static_cast<char>('0' + magnitude / 10 % 10);
  out[n++] = static_cast<char>('0' + magnitude % 10);
  return n;
}

}  // namespace

std::optional<NumericPicture> parse_numeric_picture(std::string_view text) {
  NumericPicture picture;
  std::size_t i = 0;
  while (i < text.size() && text[i] == '#') ++i;
  picture.integer_positions = static_cast<int>(i);
  if (i < text.size() && text[i] == '.') {
    const std::size_t point = i++;
    while (i < text.size() && text[i] == '#') ++i;
    picture.decimal_positions = static_cast<int>(i - point - 1);
  }
  const int positions = picture.integer_positions + picture.decimal_positions;
  if (i != text.size() || positions == 0 || positions > kLongestPicture) {
    return std::nullopt;
  }
  return picture;
}

std::size_t integer_text(std::int32_t value, char* out) {
  // The digit rule keeps every digit of a 32-bit integer, so its text is the plain digits.
  std::size_t n = 0;
  out[n++] = value < 0 ? '-' : ' ';
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char reversed[10];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) out[n++] = reversed[--count];
  out[n++] = ' ';
  return n;
}

std::size_t free_form_text(double value, char* out) {
  std::size_t n = 0;
  out[n++] = value < 0 ? '-' : ' ';
  if (value == 0) {
    out[n++] = '0';
    return n;
  }
  const DecimalDigits d = decimal_digits(value, kSignificantDigits);
  if (d.exponent >= 0 && d.exponent <= kSignificantDigits - 1) {
    // 1234e0 -> 1234, 139125e2 -> 139.125
    for (int i = 0; i <= d.exponent; ++i) out[n++] = digit_at(d, i);
    if (d.count > d.exponent + 1) {
      out[n++] = '.';
      for (int i = d.exponent + 1; i < d.count; ++i) out[n++] = d.digits[i];
    }
    return n;
  }
  const int leading_zeros = -d.exponent - 1;
  if (d.exponent < 0 && leading_zeros + d.count <= kSignificantDigits) {
    // 5e-1 -> .5, 15e-10 -> .00000000015
    out[n++] = '.';
    for (int i = 0; i < leading_zeros; ++i) out[n++] = '0';
    for (int i = 0; i < d.count; ++i) out[n++] = d.digits[i];
    return n;
  }
  return n + exponent_form(d, out + n);
}

namespace {

// The field text when the value fits the picture, nothing when it overflows.
std::optional<std::size_t> fitted_field(double value, const NumericPicture& picture, char* out) {
  const bool negative = value < 0;  // -0 is not negative
  const int room = picture.integer_positions - (negative ? 1 : 0);

  DecimalDigits d;  // zero: the single digit 0, final exponent 0
  d.digits[0] = '0';
  d.count = 1;
  if (value != 0) {
    const ScaledValue scaled = scale_to_first_digit(value);
    if (std::fabs(value) >= 1 && scaled.exponent + 1 > room) return std::nullopt;
    d = retain_digits(scaled, picture.decimal_positions + scaled.exponent + 1);
    if (d.count == 0) {
      // Too small to reach the last decimal place: zero, but still with its sign.
      d.digits[0] = '0';
      d.count = 1;
      d.exponent = 0;
    }
  }
  const int width = d.exponent >= 0 ? d.exponent + 1 : 1;
  if (width > room) return std::nullopt;  // 9999.999999999 carries into a fifth digit

  // 139.125 -> " 139.12500000", -1.5 -> "  -1.50000000", 0.5 -> "   0.50000000"
  std::size_t n = 0;
  for (int i = 0; i < room - width; ++i) out[n++] = ' ';
  if (negative) out[n++] = '-';
  int next = 0;  // index of the next retained digit to place
  if (d.exponent >= 0) {
    for (; next <= d.exponent; ++next) out[n++] = digit_at(d, next);
  } else {
    out[n++] = '0';
  }
  if (picture.decimal_positions > 0) {
    out[n++] = '.';
    // 5e-8 -> 0.00000005: below 1 the decimals begin with -E - 1 zeros.
    const int zeros = d.exponent < 0 ? -d.exponent - 1 : 0;
    for (int place = 0; place < picture.decimal_positions; ++place) {
      out[n++] = place < zeros ? '0' : digit_at(d, next++);
    }
  }
  return n;
}

}  // namespace

std::size_t picture_field(double value, const NumericPicture& picture, char* out) {
  if (const std::size_t n = fixed_point_field(value, picture, out); n != kDeclined) return n;
  return reference_picture_field(value, picture, out);
}

std::size_t reference_picture_field(double value, const NumericPicture& picture, char* out) {
  if (const std::optional<std::size_t> n = fitted_field(value, picture, out)) return *n;
  // 12345.6 -> "% 12345.6", -1000 -> "%-1000"
  out[0] = kOverflowMarker;
  return 1 + free_form_text(value, out + 1);
}

}  // namespace zubrik::textio
