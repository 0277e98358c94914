// The coordinate picture's fast path: the field text from integer arithmetic on the
// double's exact value, v = M x 2^-s, instead of the decimal digit rule's scaling by
// powers of ten in double-extended arithmetic.
//
// The digit rule rounds half away from zero at the last decimal place of the picture,
// from a scaled value within a few units of 2^-64 of |v|; for every value it yields the
// exact value's rounding unless that value lies within those few units of a rounding
// boundary. This path computes the exact rounding, round(M x 10^d / 2^s), and declines
// such values, so that where it answers it agrees with the digit rule: the tests hold
// the two side by side for every coordinate the conversion can produce and for millions
// of other values.
#pragma once

#include <cstddef>

#include "textio/number_text.h"

namespace zubrik::textio {

// A field text is never empty: 0 bytes is the fast path declining.
inline constexpr std::size_t kDeclined = 0;

// Writes the field text of `value` for a picture of at most 8 decimals and returns its
// length, when the value is 0 or its magnitude lies in [2^-30, 2^14), it is not too near
// a rounding boundary, and it fits the picture. kDeclined otherwise (the caller then
// applies the digit rule). `out` has room for kNumberTextCapacity bytes.
std::size_t fixed_point_field(double value, const NumericPicture& picture, char* out);

}  // namespace zubrik::textio
