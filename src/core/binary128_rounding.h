// The 64-bit-significand rounding on a machine whose widest format is IEEE binary128
// (113-bit significand, the same 15-bit exponent as the x87 extended format): an
// operation is done in binary128 and its result rounded to 64 significant bits, to
// nearest with ties to even. That is the x87's result except where binary128's own
// rounding lands exactly on a 64-bit tie that the exact value lies beside (a sum of two
// doubles 2^65 apart, a quotient next to a short binary fraction); there the
// operation's exact error, which binary128 holds, says on which side the value lies.
#pragma once

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zubrik::core {

__extension__ typedef unsigned __int128 Binary128Bits;

// The bits below the 64-bit significand: binary128 keeps 112 fraction bits, the extended
// format 63, at the same exponents (subnormals included: both have the smallest normal
// exponent -16382).
inline constexpr int kDroppedFractionBits = 112 - 63;

// `value` rounded to 64 significant bits. Infinities and NaNs come back as they are; a
// finite value rounded up past the largest extended value becomes infinity, and
// `overflowed` tells it (the caller raises the flag the x87 would).
template <typename Binary128>
constexpr Binary128 rounded_to_64_bits(Binary128 value, bool& overflowed) {
  static_assert(sizeof(Binary128) == sizeof(Binary128Bits));
  constexpr Binary128Bits kExponentMask = Binary128Bits{0x7fff} << 112;
  constexpr Binary128Bits kDropped = (Binary128Bits{1} << kDroppedFractionBits) - 1;
  constexpr Binary128Bits kHalf = Binary128Bits{1} << (kDroppedFractionBits - 1);
  Binary128Bits bits = std::bit_cast<Binary128Bits>(value);
  overflowed = false;
  if ((bits & kExponentMask) == kExponentMask) return value;
  const Binary128Bits dropped = bits & kDropped;
  bits -= dropped;
  const bool odd = (bits >> kDroppedFractionBits) & 1;
  // A carry out of the fraction steps the exponent up, as rounding up must.
  if (dropped > kHalf || (dropped == kHalf && odd)) bits += kDropped + 1;
  overflowed = (bits & kExponentMask) == kExponentMask;
  return std::bit_cast<Binary128>(bits);
}

// An operation's binary128 result rounded to 64 bits as the x87 rounds the exact value.
// Where the binary128 rounding landed exactly on a 64-bit tie, `error()` gives the exact
// value less the result (or a number of its sign): a binary128 unit towards it settles
// the tie the way the exact value lies.
template <typename Binary128, typename Error>
Binary128 settled_to_64_bits(Binary128 result, Error error, bool& overflowed) {
  constexpr Binary128Bits kExponentMask = Binary128Bits{0x7fff} << 112;
  constexpr Binary128Bits kDropped = (Binary128Bits{1} << kDroppedFractionBits) - 1;
  constexpr Binary128Bits kHalf = Binary128Bits{1} << (kDroppedFractionBits - 1);
  Binary128Bits bits = std::bit_cast<Binary128Bits>(result);
  if ((bits & kExponentMask) != kExponentMask && (bits & kDropped) == kHalf) {
    const Binary128 beyond = error();
    if (beyond != 0) {
      const bool larger = (beyond > 0) == (result > 0);  // the exact value's magnitude
      bits = larger ? bits + 1 : bits - 1;
      result = std::bit_cast<Binary128>(bits);
    }
  }
  return rounded_to_64_bits(result, overflowed);
}

// The three operations, each with its exact error: a sum's from the classic two-sum, a
// product's and a quotient's remainder from a fused multiply-add, `fused(x, y, z)` being
// x * y + z rounded once.
template <typename Binary128>
Binary128 sum_to_64_bits(Binary128 a, Binary128 b, bool& overflowed) {
  const Binary128 sum = a + b;
  return settled_to_64_bits(
      sum,
      [&] {
        const Binary128 b_part = sum - a;
        return (a - (sum - b_part)) + (b - b_part);
      },
      overflowed);
}

template <typename Binary128, typename Fused>
Binary128 product_to_64_bits(Binary128 a, Binary128 b, Fused fused, bool& overflowed) {
  const Binary128 product = a * b;
  return settled_to_64_bits(
      product, [&] { return fused(a, b, -product); }, overflowed);
}

template <typename Binary128, typename Fused>
Binary128 quotient_to_64_bits(Binary128 a, Binary128 b, Fused fused, bool& overflowed) {
  const Binary128 quotient = a / b;
  return settled_to_64_bits(
      quotient,
      [&] {
        const Binary128 remainder = fused(-quotient, b, a);  // exact quotient - q = r / b
        return b > 0 ? remainder : -remainder;
      },
      overflowed);
}

// A long double constant held as the extended format holds it.
constexpr long double extended_constant(long double value) {
#if defined(__x86_64__) || defined(__i386__)
  return value;
#else
  bool overflowed = false;
  return rounded_to_64_bits(value, overflowed);
#endif
}

// long double operations rounded to 64 significant bits, where long double has more:
// the conversion's steps and the number texts' scaling and reading keep the x87's values
// on every machine. On x86 the x87 rounds them itself.
#if defined(__x86_64__) || defined(__i386__)
static_assert(std::numeric_limits<long double>::digits == 64);
inline long double added_to_64_bits(long double a, long double b) { return a + b; }
inline long double multiplied_to_64_bits(long double a, long double b) { return a * b; }
inline long double divided_to_64_bits(long double a, long double b) { return a / b; }
inline long double rounded_to_64_bits(long double value) { return value; }
#else
static_assert(std::numeric_limits<long double>::digits == 113,
              "without the x87 the arithmetic needs a binary128 long double");

namespace binary128_detail {
inline long double fused(long double x, long double y, long double z) { return std::fma(x, y, z); }
// Past the largest extended value only by the rounding to 64 bits: the x87 overflows.
inline long double flagged(long double value, bool overflowed) {
  if (overflowed) std::feraiseexcept(FE_OVERFLOW | FE_INEXACT);
  return value;
}
}  // namespace binary128_detail

inline long double rounded_to_64_bits(long double value) {
  bool overflowed = false;
  const long double rounded = rounded_to_64_bits(value, overflowed);
  return binary128_detail::flagged(rounded, overflowed);
}
inline long double added_to_64_bits(long double a, long double b) {
  bool overflowed = false;
  const long double sum = sum_to_64_bits(a, b, overflowed);
  return binary128_detail::flagged(sum, overflowed);
}
inline long double multiplied_to_64_bits(long double a, long double b) {
  bool overflowed = false;
  const long double product = product_to_64_bits(a, b, binary128_detail::fused, overflowed);
  return binary128_detail::flagged(product, overflowed);
}
inline long double divided_to_64_bits(long double a, long double b) {
  bool overflowed = false;
  const long double quotient = quotient_to_64_bits(a, b, binary128_detail::fused, overflowed);
  return binary128_detail::flagged(quotient, overflowed);
}
#endif

}  // namespace zubrik::core
