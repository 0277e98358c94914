// Fuzz target: the 64-bit rounding of binary128 results (core/binary128_rounding.h),
// which the builds without the x87 use, against the x87 itself, for the shapes of
// operation the conversion makes: two doubles added, multiplied or divided; a double
// times a 16-bit whole number; and a 64-bit result of one of those taken into a sum with
// a double or a quotient by a 16-bit whole number. The input gives the operands' bits,
// so every magnitude, subnormal and special value comes up. The rounded value must have
// the x87's 80 bits, round to the same double, and overflow where the x87 does.
#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/binary128_rounding.h"

namespace {

using zubrik::core::product_to_64_bits;
using zubrik::core::quotient_to_64_bits;
using zubrik::core::sum_to_64_bits;
__extension__ typedef __float128 Quad;
extern "C" Quad fmaq(Quad, Quad, Quad);  // libquadmath's

struct Operands {
  double a;
  double b;
  std::int16_t whole;
  std::uint8_t shape;
};

bool same_80_bits(long double x, long double y) { return std::memcmp(&x, &y, 10) == 0; }

// The x87's result and whether it overflowed, against the rounding of binary128's.
enum class Operation { add, multiply, divide };

void check(Operation operation, long double a, long double b) {
  std::feclearexcept(FE_ALL_EXCEPT);
  const long double x87 = operation == Operation::add        ? a + b
                          : operation == Operation::multiply ? a * b
                                                             : a / b;
  const bool x87_overflowed = std::fetestexcept(FE_OVERFLOW) != 0;
  bool overflowed = false;
  const Quad wide_a = a, wide_b = b;
  const Quad wide = operation == Operation::add ? sum_to_64_bits(wide_a, wide_b, overflowed)
                    : operation == Operation::multiply
                        ? product_to_64_bits(wide_a, wide_b, fmaq, overflowed)
                        : quotient_to_64_bits(wide_a, wide_b, fmaq, overflowed);
  const long double rounded = static_cast<long double>(wide);
  if (x87 != x87) {  // NaN: any NaN will do, as the conversion stops at its flag
    if (rounded == rounded) std::abort();
    return;
  }
  if (!same_80_bits(x87, rounded) || x87_overflowed != overflowed) std::abort();
  const double stored_x87 = static_cast<double>(x87);
  const double stored = static_cast<double>(rounded);
  if (std::memcmp(&stored_x87, &stored, sizeof stored) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static_assert(std::numeric_limits<long double>::digits == 64, "the x87 is the reference");
  Operands in{};
  if (size < sizeof in.a + sizeof in.b + sizeof in.whole + sizeof in.shape) return 0;
  std::memcpy(&in.a, data, sizeof in.a);
  std::memcpy(&in.b, data + 8, sizeof in.b);
  std::memcpy(&in.whole, data + 16, sizeof in.whole);
  in.shape = data[18];
  constexpr Operation add = Operation::add, multiply = Operation::multiply,
                      divide = Operation::divide;
  switch (in.shape % 6) {
    case 0: check(add, in.a, in.b); break;
    case 1: check(multiply, in.a, in.b); break;
    case 2: check(divide, in.a, in.b); break;
    case 3: check(multiply, in.a, in.whole); break;
    case 4: check(add, static_cast<long double>(in.a) * in.whole, in.b); break;
    case 5: check(divide, static_cast<long double>(in.a) * 2, in.whole); break;
  }
  return 0;
}
