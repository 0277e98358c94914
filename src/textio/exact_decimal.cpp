#include "textio/exact_decimal.h"

#include <array>
#include <cmath>
#include <limits>

namespace zubrik::textio {
namespace {

// Powers of ten that a 64-bit significand holds exactly: 10^k = 2^k x 5^k, 5^27 < 2^64.
constexpr int kExactPowers = 27;

long double exact_power_of_ten(int k) {
  long double p = 1.0L;
  for (int i = 0; i < k; ++i) p *= 10.0L;
  return p;
}

// An unsigned integer of up to 64 x 32 bits, least significant limb first.
class BigInteger {
 public:
  explicit BigInteger(DecimalSignificand value) {
    while (value != 0) {
      limbs_[size_++] = static_cast<std::uint32_t>(value);
      value >>= 32;
    }
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
  }

  // Divides in place; returns whether the remainder was not zero.
  bool divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t current = (remainder << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
    return remainder != 0;
  }

  void shift_left(int bits) {
    const int limb_shift = bits / 32;
    const int bit_shift = bits % 32;
    for (int i = size_ - 1; i >= 0; --i) limbs_[i + limb_shift] = limbs_[i];
    for (int i = 0; i < limb_shift; ++i) limbs_[i] = 0;
    size_ += limb_shift;
    if (bit_shift != 0) {
      std::uint32_t carry = 0;
      for (int i = limb_shift; i < size_; ++i) {
        const std::uint32_t limb = limbs_[i];
        limbs_[i] = (limb << bit_shift) | carry;
        carry = limb >> (32 - bit_shift);
      }
      if (carry != 0) limbs_[size_++] = carry;
    }
  }

  int bit_length() const {
    if (size_ == 0) return 0;
    return (size_ - 1) * 32 + (32 - __builtin_clz(limbs_[size_ - 1]));
  }

  bool bit(int index) const { return (limbs_[index / 32] >> (index % 32)) & 1u; }

  bool any_bit_below(int index) const {
    for (int i = 0; i < index / 32; ++i) {
      if (limbs_[i] != 0) return true;
    }
    return index % 32 != 0 && (limbs_[index / 32] & ((1u << (index % 32)) - 1)) != 0;
  }

 private:
  std::array<std::uint32_t, 72> limbs_{};
  int size_ = 0;
};

// The value n x 2^binary_exponent rounded to 64 significant bits, ties to even; `inexact`
// says that n itself lost non-zero bits before (a remainder of a division).
long double round_to_extended(const BigInteger& n, int binary_exponent, bool inexact) {
  const int length = n.bit_length();
  if (length <= 64) {
    std::uint64_t top = 0;
    for (int i = length - 1; i >= 0; --i) top = (top << 1) | (n.bit(i) ? 1u : 0u);
    return std::ldexp(static_cast<long double>(top), binary_exponent);
  }
  const int low = length - 64;
  std::uint64_t top = 0;
  for (int i = length - 1; i >= low; --i) top = (top << 1) | (n.bit(i) ? 1u : 0u);
  const bool round_bit = n.bit(low - 1);
  const bool sticky = inexact || n.any_bit_below(low - 1);
  int exponent = binary_exponent + low;
  if (round_bit && (sticky || (top & 1u) != 0)) {
    ++top;
    if (top == 0) {  // carried out of 64 bits
      top = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return std::ldexp(static_cast<long double>(top), exponent);
}

}  // namespace

long double decimal_to_extended(DecimalSignificand digits, int exponent) {
  if (digits == 0) return 0.0L;

  // Both operands exact, so the one multiplication or division rounds correctly; where
  // long double is wider than 64 bits, it would round to its own width, and only the
  // exact path below gives the 64-bit value.
  constexpr bool kRoundsTo64Bits = std::numeric_limits<long double>::digits == 64;
  if (kRoundsTo64Bits && (digits >> 64) == 0 && exponent >= -kExactPowers &&
      exponent <= kExactPowers) {
    const auto d = static_cast<long double>(static_cast<std::uint64_t>(digits));
    return exponent >= 0 ? d * exact_power_of_ten(exponent) : d / exact_power_of_ten(-exponent);
  }

  BigInteger n(digits);
  if (exponent >= 0) {
    for (int left = exponent; left > 0; left -= 9) {
      std::uint32_t factor = 1;
      for (int i = 0; i < (left < 9 ? left : 9); ++i) factor *= 10;
      n.multiply(factor);
    }
    return round_to_extended(n, 0, false);
  }

  // d / 10^m: scale d up by 2^k so that the quotient keeps at least 66 bits, then divide
  // by ten in chunks; floor(floor(x / a) / b) = floor(x / ab), and any remainder on the
  // way only marks the result inexact.
  const int m = -exponent;
  const int k = 66 + static_cast<int>(std::ceil(m * 3.3219280948873623)) + 1 - n.bit_length();
  if (k > 0) n.shift_left(k);
  bool inexact = false;
  for (int left = m; left > 0; left -= 9) {
    std::uint32_t divisor = 1;
    for (int i = 0; i < (left < 9 ? left : 9); ++i) divisor *= 10;
    inexact = n.divide(divisor) || inexact;
  }
  return round_to_extended(n, k > 0 ? -k : 0, inexact);
}

}  // namespace zubrik::textio
