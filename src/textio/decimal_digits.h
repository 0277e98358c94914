// The decimal digit rule: a finite, non-zero double becomes decimal digits d1 d2 ... and
// the exponent E of d1, so that |v| is close to d1.d2d3... x 10^E, keeping n digits.
//
// Two stages, so that a layout can look at E before it decides how many digits to keep:
// scaling |v| into [1, 10) by powers of ten in double-extended arithmetic, then the
// exact digits of the scaled value, rounded at digit n + 1.
#pragma once

#include <array>

namespace zubrik::textio {

struct ScaledValue {
  long double significand = 0;  // in [1, 10)
  int exponent = 0;             // E
};

struct DecimalDigits {
  static constexpr int kCapacity = 40;
  std::array<char, kCapacity> digits{};  // '0' to '9', without trailing zeros
  int count = 0;                         // digits retained; 0 when none remains
  int exponent = 0;                      // E, raised by 1 when rounding carried out of d1
};

// Precondition: v is finite and not zero.
ScaledValue scale_to_first_digit(double v);

// Precondition: n < DecimalDigits::kCapacity. Digit n + 1 alone decides: 5 or more rounds
// digit n up, carrying left through 9s. With n = 0 the result is the digit 1 one place up
// when d1 is 5 or more, and nothing otherwise; with n < 0 nothing remains.
DecimalDigits retain_digits(const ScaledValue& scaled, int n);

inline DecimalDigits decimal_digits(double v, int n) {
  return retain_digits(scale_to_first_digit(v), n);
}

}  // namespace zubrik::textio
