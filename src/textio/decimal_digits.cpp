#include "textio/decimal_digits.h"

#include <cmath>
#include <cstdint>

#include "core/binary128_rounding.h"

namespace zubrik::textio {
namespace {

__extension__ using Wide = unsigned __int128;

// The powers of ten used for scaling, as the nearest double-extended values.
struct Power {
  long double value;
  int exponent;
};
// A wider long double (binary128) holds them, and every quotient, rounded to 64 bits.
constexpr long double power(long double value) { return core::extended_constant(value); }
constexpr Power kPowers[] = {{power(1e256L), 256}, {power(1e128L), 128}, {power(1e64L), 64},
                             {power(1e32L), 32},   {power(1e16L), 16},   {power(1e8L), 8},
                             {power(1e4L), 4},     {power(1e2L), 2},     {power(1e1L), 1}};
constexpr Power kReciprocals[] = {{power(1e-256L), 256}, {power(1e-128L), 128},
                                  {power(1e-64L), 64},   {power(1e-32L), 32},
                                  {power(1e-16L), 16},   {power(1e-8L), 8},
                                  {power(1e-4L), 4},     {power(1e-2L), 2},
                                  {power(1e-1L), 1}};

// Scales |v| into [1, 10) by the powers above, in double-extended arithmetic.
// Invariant: |v| is close to m x 10^E.
long double scale(long double m, int& exponent) {
  if (m >= 1.0L) {
    for (const Power& p : kPowers) {
      if (m >= p.value) {
        m = core::divided_to_64_bits(m, p.value);
        exponent += p.exponent;
      }
    }
  } else {
    for (const Power& q : kReciprocals) {
      if (m <= q.value) {
        m = core::divided_to_64_bits(m, q.value);
        exponent -= q.exponent;
      }
    }
    if (!(m >= 1.0L && m < 2.0L)) {
      m = core::multiplied_to_64_bits(m, 10.0L);
      exponent -= 1;
    }
  }
  // Rounding in the scaling cannot take a double out of [1, 10); the digit generation
  // below relies on it, so a value on the edge is put back.
  if (m >= 10.0L) {
    m = core::divided_to_64_bits(m, 10.0L);
    exponent += 1;
  }
  return m;
}

// Writes the first `wanted` decimal digits of m in [1, 10) exactly: m is M / 2^s with a
// 64-bit M, so each digit is the integer part of ten times the remaining fraction.
void exact_digits(long double m, int wanted, char* out) {
  int binary_exponent = 0;
  const long double fraction = std::frexp(m, &binary_exponent);  // m = fraction x 2^e
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const int shift = 64 - binary_exponent;  // m = significand / 2^shift, shift in 60..63
  const Wide mask = (static_cast<Wide>(1) << shift) - 1;
  Wide rest = significand;
  for (int i = 0; i < wanted; ++i) {
    out[i] = static_cast<char>('0' + static_cast<int>(rest >> shift));
    rest = (rest & mask) * 10;
  }
}

}  // namespace

ScaledValue scale_to_first_digit(double v) {
  ScaledValue scaled;
  scaled.significand = scale(std::fabs(static_cast<long double>(v)), scaled.exponent);
  return scaled;
}

DecimalDigits retain_digits(const ScaledValue& scaled, int n) {
  DecimalDigits result;
  int exponent = scaled.exponent;

  if (n < 0) {
    result.exponent = exponent;
    return result;
  }
  char generated[DecimalDigits::kCapacity + 1];
  exact_digits(scaled.significand, n + 1, generated);

  if (n == 0) {
    // Only the first digit decides: 5 or more gives the single digit 1 one place up.
    if (generated[0] >= '5') {
      result.digits[0] = '1';
      result.count = 1;
      exponent += 1;
    }
    result.exponent = exponent;
    return result;
  }

  for (int i = 0; i < n; ++i) result.digits[i] = generated[i];
  result.count = n;
  if (generated[n] >= '5') {
    int i = n - 1;
    while (i >= 0 && result.digits[i] == '9') result.digits[i--] = '0';
    if (i >= 0) {
      ++result.digits[i];
    } else {
      // Carry out of the first digit: 99.9 becomes 1 x 10^(E+1).
      result.digits[0] = '1';
      result.count = 1;
      exponent += 1;
    }
  }
  while (result.count > 0 && result.digits[result.count - 1] == '0') --result.count;
  result.exponent = exponent;
  return result;
}

}  // namespace zubrik::textio
