// A reference reading of the text-to-number rule and the two roundings, written straight
// from the rule's wording and kept apart from textio/number_reading.cpp, so that the
// fuzz targets can compare the two. It favours plainness over speed: the decimal value
// comes from the C library's correctly rounded strtold (a 64-bit significand on x86),
// the digits are handled as text.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace zubrik::fuzz {

enum class ReferenceClass { integer16, integer32, single, double_precision, unspecified };

// The outcome of the rule: a value of a class, or run-time error 6.
struct ReferenceNumber {
  bool error6 = false;
  long double value = 0;  // in its class: exactly a float's or a double's value
  ReferenceClass precision = ReferenceClass::integer16;
};

inline bool reference_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal form from the start of `text`: optional sign, digits, optionally "." and
// digits, optionally an exponent letter with optional sign and digits (only behind a
// digit). `length` is how much of the text fits the pattern.
struct ReferenceDecimal {
  std::size_t length = 0;
  bool negative = false;
  bool any_digit = false;
  bool exponent_out_of_range = false;  // with the point behind the last kept digit
  char letter = 0;                     // 'E' or 'D', 0 without an exponent letter
  int significant = 0;                 // from the first non-zero digit, trailing zeros too
  long double value = 0;               // rounded to a 64-bit significand
};

inline ReferenceDecimal reference_decimal(std::string_view text) {
  ReferenceDecimal r;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) r.negative = text[i++] == '-';
  long digits = 0;        // every digit, before and after the point
  long before_point = 0;  // how many of them stand before the point
  long first = -1;        // the index among them of the first non-zero digit
  char kept[48];          // the first 28 digits from there on
  int kept_count = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] == '.' && !point) {
      point = true;
      continue;
    }
    if (!reference_digit(text[i])) break;
    if (first < 0 && text[i] != '0') first = digits;
    if (first >= 0 && kept_count < 28) kept[kept_count++] = text[i];
    ++digits;
    if (!point) ++before_point;
  }
  r.any_digit = digits > 0;
  long written = 0;
  if (r.any_digit && i < text.size() &&
      std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
    r.letter = (text[i] == 'E' || text[i] == 'e') ? 'E' : 'D';
    ++i;
    bool minus = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
    for (; i < text.size() && reference_digit(text[i]); ++i) {
      written = std::min(written * 10 + (text[i] - '0'), 100000000L);  // far past any limit
    }
    if (minus) written = -written;
  }
  r.length = i;

  if (first < 0) return r;  // no non-zero digit: 0 whatever the exponent
  r.significant = static_cast<int>(digits - first);
  // The value is kept x 10^exponent: the point stands behind the last kept digit.
  const long exponent = written + before_point - first - kept_count;
  if (exponent < -511 || exponent > 511) {
    r.exponent_out_of_range = true;
    return r;
  }
  std::snprintf(kept + kept_count, sizeof kept - kept_count, "e%ld", exponent);
  r.value = std::strtold(kept, nullptr);
  if (r.negative) r.value = -r.value;
  return r;
}

inline bool reference_whole_in(long double v, long double low, long double high) {
  return std::floor(v) == v && low <= v && v <= high;
}

// The precision class of a decimal form with the byte directly behind it (0 for none),
// and the value in that class; error 6 for a value too large for the class it must have.
inline ReferenceNumber reference_classify(const ReferenceDecimal& d, char mark) {
  const long double v = d.value;
  const auto single = [&] {
    const float f = static_cast<float>(v);
    if (std::isinf(f)) return ReferenceNumber{true};
    return ReferenceNumber{false, f, ReferenceClass::single};
  };
  const auto dbl = [&] {
    const double x = static_cast<double>(v);
    if (std::isinf(x)) return ReferenceNumber{true};
    return ReferenceNumber{false, x, ReferenceClass::double_precision};
  };
  const auto by_default = [&] {
    if (reference_whole_in(v, -32768, 32767))
      return ReferenceNumber{false, v, ReferenceClass::integer16};
    if (reference_whole_in(v, -2147483648.0L, 2147483647.0L)) {
      return ReferenceNumber{false, v, ReferenceClass::integer32};
    }
    if (d.significant < 8 && !std::isinf(static_cast<float>(v))) return single();
    return dbl();
  };
  if (d.letter == 'E') return single();
  if (d.letter == 'D') return dbl();
  switch (mark) {
    case '!': return single();
    case '#': return dbl();
    case '%':
      if (reference_whole_in(v, -32768, 32767)) return {false, v, ReferenceClass::integer16};
      return by_default();
    case '&':
      if (reference_whole_in(v, -2147483648.0L, 2147483647.0L)) {
        return {false, v, ReferenceClass::integer32};
      }
      return dbl();
    default: return by_default();
  }
}

// The whole rule on a field or any text.
inline ReferenceNumber reference_text_to_number(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  const std::string_view s = text.substr(start);
  if (s.empty()) return {};
  const char c = s[0];
  const bool has_next = s.size() >= 2;
  const char next = has_next ? s[1] : 0;

  if (c == '&') {
    const bool hex = next == 'H' || next == 'h';
    const bool octal = next == 'O' || next == 'o';
    if (!(hex || octal) || s.size() < 3) return {};
    const int radix = hex ? 16 : 8;
    double value = 0;  // accumulated in double precision
    for (std::size_t i = 2; i < s.size(); ++i) {
      const char b = s[i];
      int digit = -1;
      if (reference_digit(b)) digit = b - '0';
      if (hex && b >= 'A' && b <= 'F') digit = b - 'A' + 10;
      if (hex && b >= 'a' && b <= 'f') digit = b - 'a' + 10;
      if (digit < 0 || digit >= radix) break;
      value = value * radix + digit;
    }
    if (std::isinf(value)) return {true};
    return {false, value, ReferenceClass::double_precision};
  }
  const bool decimal =
      reference_digit(c) ||
      ((c == '+' || c == '-') && has_next && (reference_digit(next) || next == '.')) ||
      (c == '.' && has_next && reference_digit(next));
  if (!decimal) return {};

  const std::string_view number = s.substr(0, s.find(' '));  // cut at the first blank
  const ReferenceDecimal d = reference_decimal(number);
  if (d.exponent_out_of_range) return {true};
  if (!d.any_digit) return {false, 0, ReferenceClass::unspecified};  // a lone sign or point
  return reference_classify(d, d.length < number.size() ? number[d.length] : 0);
}

// Half-even rounding to an integer of `bits` bits, or nothing (error 6) out of range.
inline std::optional<std::int64_t> reference_half_even(long double x, int bits) {
  const long double low = std::floor(x);
  const long double fraction = x - low;  // exact for a float's or a double's value
  long double r = low;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(low, 2.0L) != 0)) r = low + 1;
  const long double limit = std::ldexp(1.0L, bits - 1);
  if (r < -limit || r > limit - 1) return std::nullopt;
  return static_cast<std::int64_t>(r);
}

// Half-away rounding: the integer part of x + 1/2, or of x - 1/2 below zero.
inline std::optional<std::int64_t> reference_half_away(long double x, int bits) {
  const long double magnitude = std::fabs(x);
  const long double low = std::floor(magnitude);
  long double r = magnitude - low >= 0.5L ? low + 1 : low;
  if (x < 0) r = -r;
  const long double limit = std::ldexp(1.0L, bits - 1);
  if (r < -limit || r > limit - 1) return std::nullopt;
  return static_cast<std::int64_t>(r);
}

}  // namespace zubrik::fuzz
