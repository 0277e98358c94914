#include "core/binary128_rounding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace zubrik::core {
namespace {

// The rounding that the builds without the x87 use, checked here against the x87 itself:
// binary128 is the compiler's __float128 on x86.
#if defined(__x86_64__) && defined(__SIZEOF_FLOAT128__)

__extension__ typedef __float128 Quad;
extern "C" Quad fmaq(Quad, Quad, Quad);  // libquadmath's

bool same_bits(long double a, long double b) {
  static_assert(std::numeric_limits<long double>::digits == 64);
  return std::memcmp(&a, &b, 10) == 0;  // the 80 bits of the x87 format
}

// The x87 operation's result against binary128's rounded to 64 bits, and the doubles
// the two store.
enum class Operation { add, multiply, divide };

long double operate(Operation operation, long double a, long double b) {
  switch (operation) {
    case Operation::add: return a + b;
    case Operation::multiply: return a * b;
    case Operation::divide: break;
  }
  return a / b;
}

::testing::AssertionResult same_as_x87(Operation operation, long double a, long double b) {
  const long double x87 = operate(operation, a, b);
  bool overflowed = false;
  const Quad wide_a = a, wide_b = b;
  Quad wide = 0;
  switch (operation) {
    case Operation::add: wide = sum_to_64_bits(wide_a, wide_b, overflowed); break;
    case Operation::multiply: wide = product_to_64_bits(wide_a, wide_b, fmaq, overflowed); break;
    case Operation::divide: wide = quotient_to_64_bits(wide_a, wide_b, fmaq, overflowed); break;
  }
  const long double emulated = static_cast<long double>(wide);
  if (same_bits(x87, emulated) && !overflowed &&
      std::bit_cast<std::uint64_t>(static_cast<double>(x87)) ==
          std::bit_cast<std::uint64_t>(static_cast<double>(emulated))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << std::hexfloat << a << " and " << b << ": x87 " << x87
                                       << ", binary128 rounded " << emulated;
}

constexpr Operation kAdd = Operation::add;
constexpr Operation kMultiply = Operation::multiply;
constexpr Operation kDivide = Operation::divide;

// The conversion's operand shapes: doubles of any magnitude it meets and small whole
// numbers, and the 64-bit results of one operation taken into the next (the corner's
// two sums, a cell edge's product and sum, the first-level latitude's product and
// quotient).
TEST(Binary128Rounding, GivesTheX87ResultsOfTheConversionsOperations) {
  std::mt19937_64 random(20270102);
  std::uniform_real_distribution<double> unit(0.5, 1);
  std::uniform_int_distribution<int> exponent(-60, 60);
  std::uniform_int_distribution<int> whole(-32768, 32767);
  std::bernoulli_distribution negative(0.3);
  const auto any_double = [&] {
    const double v = std::ldexp(unit(random), exponent(random));
    return negative(random) ? -v : v;
  };
  for (int n = 0; n < 1000000; ++n) {
    const double a = any_double(), b = any_double(), c = any_double();
    const int i = whole(random);
    ASSERT_TRUE(same_as_x87(kAdd, a, b));
    ASSERT_TRUE(same_as_x87(kMultiply, a, b));
    ASSERT_TRUE(same_as_x87(kDivide, a, b));
    ASSERT_TRUE(same_as_x87(kMultiply, a, i));
    ASSERT_TRUE(same_as_x87(kAdd, static_cast<long double>(a) + b, c));
    ASSERT_TRUE(same_as_x87(kAdd, static_cast<long double>(a) * i, c));
    if (i != 0) {
      ASSERT_TRUE(same_as_x87(kDivide, static_cast<long double>(a) * 2, i));
    }
  }
}

// Quotients next to a short binary fraction, where binary128's quotient lands exactly on
// a 64-bit tie (found by fuzz/binary128_rounding_fuzz.cpp): the remainder decides.
TEST(Binary128Rounding, AQuotientOnABinary128TieGoesTheExactQuotientsWay) {
  ASSERT_TRUE(same_as_x87(kDivide, 0x1.27ae147ae147bp-15, 0x1.47ae147ae147bp-11));
  ASSERT_TRUE(same_as_x87(kDivide, -0x1.27ae147ae147bp-15, 0x1.47ae147ae147bp-11));
  ASSERT_TRUE(same_as_x87(kDivide, 0x1.27ae147ae147bp-15, -0x1.47ae147ae147bp-11));
  // The powers of ten the number texts scale by, into values of every magnitude.
  std::mt19937_64 random(1018);
  std::uniform_real_distribution<long double> unit(1, 10);
  for (int n = 0; n < 200000; ++n) {
    const long double m = unit(random);
    for (const long double power : {1e256L, 1e32L, 1e16L, 1e-2L, 1e-128L}) {
      ASSERT_TRUE(same_as_x87(kDivide, m * 1e300L, power));
      ASSERT_TRUE(same_as_x87(kDivide, m, power));
    }
  }
}

// Sums of doubles some 2^65 apart, whose binary128 sum drops the smaller one's tail just
// below a 64-bit tie (found by the fuzz target too): the two-sum's error decides.
TEST(Binary128Rounding, ASumOnABinary128TieGoesTheExactSumsWay) {
  for (const long double sign : {1.0L, -1.0L}) {
    ASSERT_TRUE(same_as_x87(kAdd, sign * 0x1.0000000000001p+0, -0x1.fffff5ffe0000p+64));
    ASSERT_TRUE(same_as_x87(kAdd, sign * 0x1.0000000000001p+0, 0x1.fffff5ffe0000p+64));
  }
  std::mt19937_64 random(65);
  std::uniform_int_distribution<std::uint64_t> significand(0, (std::uint64_t{1} << 52) - 1);
  std::uniform_int_distribution<int> apart(48, 70);
  for (int n = 0; n < 200000; ++n) {
    const double small =
        std::ldexp(1.0 + std::ldexp(static_cast<double>(significand(random)), -52), 0);
    const double large = std::ldexp(
        std::ldexp(static_cast<double>(significand(random) >> 30), -22) + 1, apart(random));
    ASSERT_TRUE(same_as_x87(kAdd, small, large));
    ASSERT_TRUE(same_as_x87(kAdd, small, -large));
  }
}

// Ties and carries: sums whose exact value lies on, or just beside, a 64-bit tie.
TEST(Binary128Rounding, RoundsTiesToEvenAndCarriesIntoTheExponent) {
  for (const long double big : {1.0L, 1.5L, 0x1.fffffffffffffffep0L, 0x1.0000000000000002p40L}) {
    for (const int below : {-64, -65, -66, -100, -112, -120}) {
      for (const long double sign : {1.0L, -1.0L}) {
        ASSERT_TRUE(same_as_x87(kAdd, big, sign * std::ldexp(1.0L, below)));
        ASSERT_TRUE(same_as_x87(kAdd, big, sign * 3 * std::ldexp(1.0L, below - 1)));
      }
    }
  }
}

TEST(Binary128Rounding, ARoundingPastTheLargestValueOverflows) {
  bool overflowed = false;
  // The largest binary128 value rounds up to 2^16384: past the extended range.
  const Binary128Bits largest = (Binary128Bits{0x7ffe} << 112) | ((Binary128Bits{1} << 112) - 1);
  const Quad rounded = rounded_to_64_bits(std::bit_cast<Quad>(largest), overflowed);
  EXPECT_TRUE(overflowed);
  EXPECT_EQ(static_cast<long double>(rounded), std::numeric_limits<long double>::infinity());
  // The largest extended value stays as it is; so do infinities.
  const Quad largest_extended = std::numeric_limits<long double>::max();
  EXPECT_TRUE(same_bits(static_cast<long double>(rounded_to_64_bits(largest_extended, overflowed)),
                        std::numeric_limits<long double>::max()));
  EXPECT_FALSE(overflowed);
  const Quad infinity = std::numeric_limits<long double>::infinity();
  EXPECT_EQ(static_cast<long double>(rounded_to_64_bits(infinity, overflowed)),
            std::numeric_limits<long double>::infinity());
  EXPECT_FALSE(overflowed);
}

#else

TEST(Binary128Rounding, GivesTheX87ResultsOfTheConversionsOperations) {
  GTEST_SKIP() << "no x87 to compare with: the x86 build checks this rounding";
}

#endif

}  // namespace
}  // namespace zubrik::core
