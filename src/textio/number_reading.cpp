#include "textio/number_reading.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/binary128_rounding.h"
#include "core/error_numbers.h"
#include "core/run_error.h"
#include "textio/exact_decimal.h"

namespace zubrik::textio {

namespace errors = core::errors;

using core::Detail;
using core::raise_run_error;

namespace {

constexpr int kKeptDigits = 28;
constexpr int kExponentLimit = 511;
constexpr int kWrittenExponentCap = 100000;  // far beyond the limit; keeps the sum in range
constexpr int kSingleDigits = 8;             // fewer significant digits fit single precision

// The smallest magnitudes that round to infinity (halfway above the largest finite value;
// the largest finite value's significand is odd, so the tie goes up).
const long double kSingleOverflow = std::ldexp(1.0L, 128) - std::ldexp(1.0L, 103);
const long double kDoubleOverflow = std::ldexp(1.0L, 1024) - std::ldexp(1.0L, 970);

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_whole_in(long double v, long double low, long double high) {
  return v == std::trunc(v) && v >= low && v <= high;
}

Number as_single(long double v) { return {static_cast<float>(v), Precision::single}; }
Number as_double(long double v) { return {static_cast<double>(v), Precision::double_precision}; }

// The class a value takes when no exponent letter or type mark decides it: the smallest
// integer class that holds it whole, else single precision for fewer than 8 significant
// digits, else double precision.
ClassifiedNumber default_class(const DecimalForm& form) {
  const long double v = form.value;
  if (is_whole_in(v, -32768.0L, 32767.0L)) return {{static_cast<double>(v), Precision::integer16}};
  if (is_whole_in(v, -2147483648.0L, 2147483647.0L)) {
    return {{static_cast<double>(v), Precision::integer32}};
  }
  if (form.significant_digits < kSingleDigits && std::fabs(v) < kSingleOverflow) {
    return {as_single(v)};
  }
  if (std::fabs(v) >= kDoubleOverflow) return {{}, true};
  return {as_double(v)};
}

int digit_value(char c, int radix) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  return d < radix ? d : -1;
}

// "&H" or "&O" followed by digits of that base: unsigned, accumulated in double.
Number read_radix_form(std::string_view digits, int radix) {
  double value = 0;
  for (const char c : digits) {
    const int d = digit_value(c, radix);
    if (d < 0) break;
    value = value * radix + d;
  }
  if (std::isinf(value)) raise_run_error(errors::kOverflow, Detail::number_radix_too_large);
  return {value, Precision::double_precision};
}

// Digits alone up to the end or a blank, as the mesh code's parts and the area fields
// are: the decimal form's value and class without its general reading. Up to 9 digits,
// all whole numbers of a 32-bit integer; nothing for any other text.
std::optional<Number> plain_whole_number(std::string_view text) {
  constexpr std::size_t kMostDigits = 9;
  std::size_t digits = 0;
  std::int32_t value = 0;
  while (digits < text.size() && is_digit(text[digits])) {
    if (digits == kMostDigits) return std::nullopt;
    value = value * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || (digits < text.size() && text[digits] != ' ')) return std::nullopt;
  return Number{static_cast<double>(value),
                value <= INT16_MAX ? Precision::integer16 : Precision::integer32};
}

}  // namespace

DecimalForm read_decimal_form(std::string_view text) {
  DecimalForm form;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  DecimalSignificand kept = 0;
  int kept_count = 0;
  int shift = 0;  // power of ten that places the point behind the last kept digit
  bool after_point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !after_point) {
      after_point = true;
      continue;
    }
    if (!is_digit(c)) break;
    form.has_digit = true;
    const int d = c - '0';
    if (form.significant_digits == 0 && d == 0) {
      if (after_point) --shift;  // a leading zero after the point
      continue;
    }
    ++form.significant_digits;
    if (kept_count < kKeptDigits) {
      kept = kept * 10 + static_cast<unsigned>(d);
      ++kept_count;
      if (after_point) --shift;
    } else if (!after_point) {
      ++shift;  // a digit beyond the 28th still moves the point
    }
  }

  int written_exponent = 0;
  if (form.has_digit && i < text.size()) {
    const char letter = text[i];
    if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
      form.exponent_letter = (letter == 'E' || letter == 'e') ? 'E' : 'D';
      ++i;
      bool exponent_negative = false;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        exponent_negative = text[i++] == '-';
      }
      for (; i < text.size() && is_digit(text[i]); ++i) {
        if (written_exponent < kWrittenExponentCap) {
          written_exponent = written_exponent * 10 + (text[i] - '0');
        }
      }
      if (exponent_negative) written_exponent = -written_exponent;
    }
  }
  form.length = i;

  if (kept == 0) return form;  // no non-zero digit: 0 whatever the exponent
  const int exponent = written_exponent + shift;
  if (exponent < -kExponentLimit || exponent > kExponentLimit) {
    form.exponent_in_range = false;
    return form;
  }
  const long double magnitude = decimal_to_extended(kept, exponent);
  form.value = negative ? -magnitude : magnitude;
  return form;
}

ClassifiedNumber classify_decimal(const DecimalForm& form, char type_mark) {
  const long double v = form.value;
  if (form.exponent_letter == 'E') {
    if (std::fabs(v) >= kSingleOverflow) return {{}, true};
    return {as_single(v)};
  }
  if (form.exponent_letter == 'D') {
    if (std::fabs(v) >= kDoubleOverflow) return {{}, true};
    return {as_double(v)};
  }
  switch (type_mark) {
    case '!':
      if (std::fabs(v) >= kSingleOverflow) return {{}, true};
      return {as_single(v)};
    case '#':
      if (std::fabs(v) >= kDoubleOverflow) return {{}, true};
      return {as_double(v)};
    case '%':
      if (is_whole_in(v, -32768.0L, 32767.0L)) {
        return {{static_cast<double>(v), Precision::integer16}};
      }
      return default_class(form);
    case '&':
      if (is_whole_in(v, -2147483648.0L, 2147483647.0L)) {
        return {{static_cast<double>(v), Precision::integer32}};
      }
      if (std::fabs(v) >= kDoubleOverflow) return {{}, true};
      return {as_double(v)};
    default: return default_class(form);
  }
}

Number text_to_number(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  const std::string_view rest = text.substr(start);
  if (rest.empty()) return {};
  if (const std::optional<Number> whole = plain_whole_number(rest)) return *whole;

  const char c = rest[0];
  const bool next_exists = rest.size() > 1;
  const char next = next_exists ? rest[1] : '\0';
  bool decimal = false;
  if (is_digit(c)) {
    decimal = true;
  } else if (c == '+' || c == '-') {
    decimal = next_exists && (is_digit(next) || next == '.');
  } else if (c == '.') {
    decimal = next_exists && is_digit(next);
  } else if (c == '&') {
    const bool hex = next == 'H' || next == 'h';
    const bool octal = next == 'O' || next == 'o';
    if ((hex || octal) && rest.size() > 2) return read_radix_form(rest.substr(2), hex ? 16 : 8);
    return {};
  }
  if (!decimal) return {};

  // The decimal form ends at the first blank; what follows the number is ignored but
  // for a type mark directly behind it.
  const std::string_view number_text = rest.substr(0, rest.find(' '));
  const DecimalForm form = read_decimal_form(number_text);
  if (!form.exponent_in_range) raise_run_error(errors::kOverflow, Detail::number_exponent_range);
  const char type_mark = form.length < number_text.size() ? number_text[form.length] : '\0';
  const ClassifiedNumber classified = classify_decimal(form, type_mark);
  if (classified.too_large) {
    const bool single =
        form.exponent_letter == 'E' || (form.exponent_letter == 0 && type_mark == '!');
    raise_run_error(errors::kOverflow,
                    single ? Detail::number_too_large_single : Detail::number_too_large_double);
  }
  return classified.number;
}

/* ==== roundings ==== */

namespace {

template <typename Integer>
Integer checked_integer(long double rounded, Detail detail) {
  constexpr long double low = static_cast<long double>(std::numeric_limits<Integer>::min());
  constexpr long double high = static_cast<long double>(std::numeric_limits<Integer>::max());
  if (!(rounded >= low && rounded <= high)) raise_run_error(errors::kOverflow, detail);
  return static_cast<Integer>(rounded);
}

long double half_away(long double x) {
  return x >= 0 ? std::trunc(core::added_to_64_bits(x, 0.5L))
                : std::trunc(core::added_to_64_bits(x, -0.5L));
}

}  // namespace

// nearbyint rounds in the current mode, which the program start sets to ties-to-even.
std::int16_t round_half_even_16(const Number& number) {
  return checked_integer<std::int16_t>(std::nearbyint(number.value), Detail::half_even_16);
}

std::int32_t round_half_even_32(const Number& number) {
  return checked_integer<std::int32_t>(std::nearbyint(number.value), Detail::half_even_32);
}

std::int16_t round_half_away_16(long double x) {
  return checked_integer<std::int16_t>(half_away(x), Detail::half_away_16);
}

std::int32_t round_half_away_32(long double x) {
  return checked_integer<std::int32_t>(half_away(x), Detail::half_away_32);
}

}  // namespace zubrik::textio
