#include "textio/fixed_point_field.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace zubrik::textio {
namespace {

__extension__ using Wide = unsigned __int128;

constexpr int kMostDecimals = 8;
constexpr std::array<std::uint64_t, kMostDecimals + 1> kPowersOfTen = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// A finite double is M x 2^-s with a 53-bit M (normal numbers); the domain is
// 2^-30 <= |v| < 2^14, so M x 10^8 < 2^80 and 39 <= s <= 82, all within 128 bits.
constexpr int kExponentBias = 1075;  // s = 1075 - the biased exponent field
constexpr int kLeastShift = 39;      // |v| < 2^14
constexpr int kGreatestShift = 82;   // |v| >= 2^-30
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 52;

// The digit rule's scaled value is within 2^-59 of |v|, relative (at most ten divisions
// by powers of ten, each rounded to 64 bits, the reciprocals' own error included). A
// boundary nearer than 2^-56 of the scaled product is left to the digit rule.
constexpr int kBoundaryMargin = 56;

constexpr char kBlanks[] = "        ";

int digit_count(std::uint64_t n) {
  int count = 1;
  while (n >= 10) {
    n /= 10;
    ++count;
  }
  return count;
}

// "00" to "99": two digits a step, and the steps of a number independent of each other.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The four digits of n < 10000, leading zeros included.
void four_digits(std::uint32_t n, char* out) {
  std::memcpy(out, &kDigitPairs[2 * (n / 100)], 2);
  std::memcpy(out + 2, &kDigitPairs[2 * (n % 100)], 2);
}

// The digits of `scaled`, kDigits of them with leading zeros, right to left in fours.
template <int kDigits>
void fixed_digits(std::uint64_t scaled, char* out) {
  int end = kDigits;
  for (; end >= 4; end -= 4) {
    four_digits(static_cast<std::uint32_t>(scaled % 10000), out + end - 4);
    scaled /= 10000;
  }
  for (; end > 0; --end) {
    out[end - 1] = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  }
}

// The field from |v| x 10^kDecimals rounded: blanks, the sign, the integer digits, the
// point and the decimals. The decimal count is a constant, so that the divisions by
// powers of ten become multiplications.
template <int kDecimals>
std::size_t layout(std::uint64_t scaled, bool negative, int room, char* out) {
  constexpr std::uint64_t kScale = kPowersOfTen[kDecimals];
  const std::uint64_t integer_part = scaled / kScale;
  const int width = digit_count(integer_part);
  if (width > room) return kDeclined;  // the overflow text is the digit rule's

  // 139.125 -> " 139.12500000", -1.5 -> "  -1.50000000", 0.5 -> "   0.50000000"
  std::size_t n = static_cast<std::size_t>(room - width);
  std::memcpy(out, kBlanks, sizeof kBlanks - 1);  // one store covers the usual fields
  for (std::size_t i = sizeof kBlanks - 1; i < n; ++i) out[i] = ' ';
  if (negative) out[n++] = '-';
  std::uint64_t digits = integer_part;
  for (int i = width - 1; i >= 0; --i) {
    out[n + static_cast<std::size_t>(i)] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  n += static_cast<std::size_t>(width);
  if constexpr (kDecimals > 0) {
    out[n++] = '.';
    fixed_digits<kDecimals>(scaled % kScale, out + n);
    n += kDecimals;
  }
  return n;
}

template <std::size_t... kDecimals>
constexpr auto make_layouts(std::index_sequence<kDecimals...>) {
  using Layout = std::size_t (*)(std::uint64_t, bool, int, char*);
  return std::array<Layout, sizeof...(kDecimals)>{&layout<static_cast<int>(kDecimals)>...};
}
constexpr auto kLayouts = make_layouts(std::make_index_sequence<kMostDecimals + 1>{});

}  // namespace

std::size_t fixed_point_field(double value, const NumericPicture& picture, char* out) {
  const int decimals = picture.decimal_positions;
  if (decimals > kMostDecimals) return kDeclined;
  const bool negative = value < 0;  // -0 is not negative
  const int room = picture.integer_positions - (negative ? 1 : 0);

  // |v| x 10^decimals, rounded half away from zero.
  std::uint64_t scaled = 0;
  if (value != 0) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int shift = kExponentBias - static_cast<int>((bits >> 52) & 0x7FF);
    if (shift < kLeastShift || shift > kGreatestShift) return kDeclined;
    const std::uint64_t significand = (bits & (kHiddenBit - 1)) | kHiddenBit;
    const Wide product = static_cast<Wide>(significand) * kPowersOfTen[decimals];
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    const Wide rest = product & ((half << 1) - 1);
    const Wide distance = rest >= half ? rest - half : half - rest;
    if (distance <= (product >> kBoundaryMargin)) return kDeclined;
    scaled = static_cast<std::uint64_t>(product >> shift) + (rest >= half ? 1 : 0);
  }
  return kLayouts[decimals](scaled, negative, room, out);
}

}  // namespace zubrik::textio
