// Floating-point steps of the conversion: every intermediate is held with a 64-bit
// significand (long double on x86), rounded to nearest with ties to even; a value is
// rounded to a double when it is stored. After every operation the arithmetic check
// raises 5 (invalid operation), 11 (division by zero) or 6 (overflow).
#pragma once

#include <cfenv>
#include <limits>

#include "console/run_error.h"

namespace zubrik::conversion {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the conversion's arithmetic needs a 64-bit-significand long double");

using Extended = long double;

namespace arithmetic_detail {
[[noreturn]] void raise_arithmetic_error(int flags);
}

inline Extended checked(Extended value) {
  // The operation must be done before its flags are read: the barrier takes the value
  // through memory, so the compiler can neither drop the operation nor move it later.
  asm volatile("" : : "m"(value) : "memory");
  if (const int flags = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)) {
    arithmetic_detail::raise_arithmetic_error(flags);
  }
  return value;
}

inline Extended add(Extended a, Extended b) { return checked(a + b); }
inline Extended multiply(Extended a, Extended b) { return checked(a * b); }
inline Extended divide(Extended a, Extended b) { return checked(a / b); }

// Rounds to a double, as every value is rounded when a step stores it.
inline double store(Extended value) {
  const double stored = static_cast<double>(value);
  checked(stored);
  return stored;
}

}  // namespace zubrik::conversion
