// The 64-bit-significand rounding on a machine whose widest format is IEEE binary128
// (113-bit significand, the same 15-bit exponent as the x87 extended format): an
// operation is done in binary128 and its result rounded to 64 significant bits, to
// nearest with ties to even. For the conversion's operations that is the x87 result:
// their operands are doubles or small whole numbers, so a product is exact in binary128,
// a sum is exact or its smaller part lies far below the 64-bit result's last place, and a
// quotient by a small whole number has no long run of zeros in its expansion; the
// binary128 rounding then never lands on a 64-bit tie that the exact value does not.
#pragma once

#include <bit>
#include <cfenv>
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

// A long double constant held as the extended format holds it.
constexpr long double extended_constant(long double value) {
#if defined(__x86_64__) || defined(__i386__)
  return value;
#else
  bool overflowed = false;
  return rounded_to_64_bits(value, overflowed);
#endif
}

// A long double result rounded to 64 significant bits, where long double has more: the
// number texts' scaling and reading keep the x87's values on every machine. On x86 the
// x87 has rounded it already.
inline long double rounded_to_64_bits(long double value) {
#if defined(__x86_64__) || defined(__i386__)
  static_assert(std::numeric_limits<long double>::digits == 64);
  return value;
#else
  static_assert(std::numeric_limits<long double>::digits == 113,
                "without the x87 the arithmetic needs a binary128 long double");
  bool overflowed = false;
  const long double rounded = rounded_to_64_bits(value, overflowed);
  // Past the largest extended value only by the rounding to 64 bits: the x87 overflows.
  if (overflowed) std::feraiseexcept(FE_OVERFLOW | FE_INEXACT);
  return rounded;
#endif
}

}  // namespace zubrik::core
