// Floating-point steps of the conversion: every intermediate is held with a 64-bit
// significand (long double on x86, binary128 rounded to 64 bits elsewhere), rounded to
// nearest with ties to even; a value is rounded to a double when it is stored. After
// every operation the arithmetic check raises 5 (invalid operation), 11 (division by
// zero) or 6 (overflow).
#pragma once

#include <cfenv>
#include <limits>
#include <type_traits>

#include "core/binary128_rounding.h"
#include "core/run_error.h"

namespace zubrik::conversion {

#if defined(__x86_64__) || defined(__i386__)
static_assert(std::numeric_limits<long double>::digits == 64,
              "the conversion's arithmetic needs a 64-bit-significand long double");

using Extended = long double;
#else
static_assert(std::numeric_limits<long double>::digits == 113,
              "without the x87 the conversion's arithmetic needs a binary128 long double");

// A value with a 64-bit significand, held in the binary128 long double: every operation
// is rounded to 64 bits as the x87 rounds it (core/binary128_rounding.h), so the stored
// doubles and the raised flags are the x87's.
class Extended {
 public:
  Extended() = default;
  Extended(const Extended&) = default;
  Extended& operator=(const Extended&) = default;
  // A volatile copy keeps a value from the compiler's constant folding (in tests).
  Extended(const volatile Extended& other) : value_(other.value_) {}
  // Whole numbers and doubles enter exactly; a long double is rounded to 64 bits.
  template <typename Number>
    requires std::is_arithmetic_v<Number>
  Extended(Number value) : value_(static_cast<long double>(value)) {
    if constexpr (std::is_same_v<Number, long double>) value_ = rounded(value).value_;
  }

  explicit operator double() const { return static_cast<double>(value_); }

  friend Extended operator+(Extended a, Extended b) {
    return kept(core::added_to_64_bits(a.value_, b.value_));
  }
  friend Extended operator*(Extended a, Extended b) {
    return kept(core::multiplied_to_64_bits(a.value_, b.value_));
  }
  friend Extended operator/(Extended a, Extended b) {
    return kept(core::divided_to_64_bits(a.value_, b.value_));
  }

 private:
  static Extended kept(long double rounded) {
    Extended value;
    value.value_ = rounded;
    return value;
  }
  static Extended rounded(long double value) { return kept(core::rounded_to_64_bits(value)); }

  long double value_ = 0;
};
#endif

namespace arithmetic_detail {
[[noreturn]] void raise_arithmetic_error(int flags);
}

// The exception flags raised so far among invalid, division by zero and overflow. On x86
// this reads the x87 status word and MXCSR in place, as the C library's fetestexcept
// does, without a call into it: the check runs after every operation of every vertex.
inline int raised_exceptions() {
  constexpr int kChecked = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
#if defined(__x86_64__) || defined(__i386__)
  // The flags have the same bit positions in both registers and in <cfenv>.
  static_assert(FE_INVALID == 0x01 && FE_DIVBYZERO == 0x04 && FE_OVERFLOW == 0x08);
  unsigned short x87_status;
  unsigned int sse_status;
  asm volatile("fnstsw %0" : "=am"(x87_status));
  asm volatile("stmxcsr %0" : "=m"(sse_status));
  return (x87_status | sse_status) & kChecked;
#else
  return std::fetestexcept(kChecked);
#endif
}

inline Extended checked(Extended value) {
  // The operation must be done before its flags are read: the barrier takes the value
  // through memory, so the compiler can neither drop the operation nor move it later.
  asm volatile("" : : "m"(value) : "memory");
  if (const int flags = raised_exceptions()) {
    arithmetic_detail::raise_arithmetic_error(flags);
  }
  return value;
}

// One computation of a step (a cell edge, a square's vertex, a part of the mesh corner):
// the same operations and
// the same check after each, but MXCSR is read at the first check alone and its flags
// kept for the later ones. Reading MXCSR costs a dozen cycles, the operations a few; the
// operations in between are x87 ones (long double arithmetic, loads and stores of
// doubles), which never change MXCSR, so every check still sees the flags it would
// have read itself. The x87 status word is read at every check.
class Computation {
 public:
  Extended add(Extended a, Extended b) { return checked(a + b); }
  Extended multiply(Extended a, Extended b) { return checked(a * b); }
  Extended divide(Extended a, Extended b) { return checked(a / b); }
  double store(Extended value) {
    const double stored = static_cast<double>(value);
#if defined(__x86_64__) || defined(__i386__)
    // The rounding to a double is its store to memory, where the barrier takes it.
    asm volatile("" : : "m"(stored));
    check();
#else
    checked(stored);
#endif
    return stored;
  }

 private:
  Extended checked(Extended value) {
#if defined(__x86_64__) || defined(__i386__)
    // The operation must be done before its flags are read: the value is an input of this
    // barrier, held in its x87 register (not taken through memory as checked() does: the
    // spill and reload cost more than the operation), and volatile statements keep their
    // order, so the status is read after it.
    asm volatile("" : : "f"(value));
    check();
#else
    asm volatile("" : : "m"(value) : "memory");
    if (const int flags = raised_exceptions()) arithmetic_detail::raise_arithmetic_error(flags);
#endif
    return value;
  }

#if defined(__x86_64__) || defined(__i386__)
  // Raises the error of the flags raised so far.
  void check() {
    constexpr int kChecked = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
    unsigned short x87_status;
    asm volatile("fnstsw %0" : "=am"(x87_status));
    if (!sse_read_) {
      asm volatile("stmxcsr %0" : "=m"(sse_status_));
      sse_read_ = true;
    }
    const int flags = (x87_status | sse_status_) & kChecked;
    if (flags) arithmetic_detail::raise_arithmetic_error(flags);
  }
#endif

  unsigned int sse_status_ = 0;
  bool sse_read_ = false;
};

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
