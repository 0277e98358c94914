// A decimal number d x 10^e turned into the nearest value with a 64-bit significand
// (ties to even), exactly: a fast path for the usual fields, a small big-integer path
// for the rest.
#pragma once

#include <cstdint>

namespace zubrik::textio {

__extension__ using DecimalSignificand = unsigned __int128;

// Precondition: digits < 10^28, -600 < exponent < 600.
long double decimal_to_extended(DecimalSignificand digits, int exponent);

}  // namespace zubrik::textio
