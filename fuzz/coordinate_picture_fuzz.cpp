// Fuzz target: the coordinate picture "####.########" over arbitrary finite doubles.
//
// Every value gives either the 13-byte field, whose digits are the double's exact decimal
// value rounded half away from zero at the eighth decimal, or, when that rounding needs
// more integer positions than the picture has (4, or 3 beside a minus sign), the overflow
// form: "%" and the free-form text, the exact value rounded half away from zero to 15
// significant digits. The expected texts come from an exact oracle: |v| = M / 2^s with
// integers M and s, so |v| x 10^d rounds by integer arithmetic alone.
//
// Where the digit rule may legitimately differ. The rule does not round the exact value:
// it first scales |v| into [1, 10) by powers of ten in double-extended arithmetic
// (64-bit significand, each operation rounded to nearest), and then rounds the scaled
// value m exactly (digit n + 1 alone decides, which is half away from zero on m). So the
// field differs from the exact rounding only when m and |v| / 10^E lie on different
// sides of a half, or m lands on it. With
//
//   e(v)  a bound on |m - |v| / 10^E|: for each rounded division on the way into [1, 10),
//         half a unit in the 64th significant bit of its quotient, carried through the
//         divisions after it; for |v| < 0.1 also the error of each reciprocal power of
//         ten divided by (this program holds the nearest double-extended values: within
//         half a unit in the last place) and the rounding of the final multiplication
//         by 10,
//
// exactly these values are exempt: e(v) > 0 and the exact |v| x 10^8 lies within
// e(v) x 10^(E + 8) of a half k + 1/2. For them the field must be one of the two
// neighbouring roundings (k or k + 1 at the eighth decimal, each as a field or, when
// too wide, in the overflow form); every other value must match the exact rounding.
//
//   0.1 <= |v| < 10      e(v) = 0, nothing is exempt: no division, and the 53-bit value
//                        times 10 is exact.
//   10 <= |v| < 10000    one or two rounded divisions (by 10; by 100; by 100, then 10):
//                        e(v) is at most about 2^-63 of m.
//   |v| < 0.1            one to three divisions by held reciprocals, then the rounded
//                        multiplication: at most about 7 x 2^-64 of m. Below 10^-9, where
//                        more divisions follow, |v| x 10^8 is far from every half.
//
// Exact ties are the doubles j / 512 with odd j. In [10, 10000) the rule rounds about
// half of those whose quotient is inexact towards zero: 10.001953125 = 5121 / 512 gives
// "  10.00195312" where the exact rounding is 10.00195313. The same band, at the 15th
// significant digit (e(v) x 10^14), applies to the free-form text of the overflow form.
// The bound is widened only by one part in 2^40, for the rounding of its own computation.
//
// Input: each 8 bytes are one double, taken three ways: the raw bits (non-finite ones
// skipped); the same significand and sign with the exponent folded into 2^-31 .. 2^14,
// where the picture is interesting; and a double next to a half of the eighth decimal
// (k + 1/2) x 10^-8 or an exact tie j / 512, a few units in the last place apart.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "textio/number_text.h"

namespace {

__extension__ using Wide = unsigned __int128;

[[noreturn]] void mismatch(double v, const std::string& got,
                           const std::vector<std::string>& allowed) {
  std::fprintf(stderr, "coordinate picture of %a (%.17g): got [%s], expected", v, v, got.c_str());
  for (const std::string& text : allowed) std::fprintf(stderr, " [%s]", text.c_str());
  std::fprintf(stderr, "\n");
  std::abort();
}

Wide power_of_ten(int n) {
  Wide p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

std::string decimal(Wide n) {
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  return text;
}

// |v| = significand / 2^shift exactly (shift may be negative for large values).
struct ExactBinary {
  std::uint64_t significand = 0;
  int shift = 0;
};

ExactBinary exact_binary(double v) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(v), &exponent);
  return {static_cast<std::uint64_t>(std::ldexp(fraction, 53)), 53 - exponent};
}

// The decimal exponent E of |v| (10^E <= |v| < 10^(E+1)), exactly, for 10^-20 <= |v| < 10^15.
int decimal_exponent(const ExactBinary& b) {
  const auto at_least = [&](int k) {  // |v| >= 10^k, i.e. significand >= 10^k x 2^shift
    if (k >= 0) return static_cast<Wide>(b.significand) >= (power_of_ten(k) << b.shift);
    return static_cast<Wide>(b.significand) * power_of_ten(-k) >= (static_cast<Wide>(1) << b.shift);
  };
  int e = 0;
  if (at_least(0)) {
    while (at_least(e + 1)) ++e;
  } else {
    e = -1;
    while (!at_least(e)) --e;
  }
  return e;
}

/* ==== where the digit rule may part from the exact rounding ==== */

// Half a unit in the 64th significant bit of any value within a hair above x: a value
// just below a power of two whose true quotient may lie above it gets the larger unit.
long double half_unit(long double x) {
  return std::ldexp(1.0L, std::ilogb(x * (1.0L + 0x1p-56L)) - 64);
}

// A bound on |m - |v| / 10^E| for the scaled value m of the digit rule (see the top).
long double scaling_error(double v, int e) {
  long double exact = std::fabs(static_cast<long double>(v));  // the scaled value so far
  long double error = 0;
  if (e >= 0) {
    // The divisions by 10^256 ... 10^1 that the scaling makes: the binary digits of E.
    // For the values looked at here (E up to 14) they are by 10^8, 10^4, 10^2 and 10^1,
    // exact in double-extended format, so only the quotients round.
    for (int p = 256; p >= 1; p /= 2) {
      if ((e & p) == 0) continue;
      const long double power = std::pow(10.0L, p);
      exact /= power;
      error = error / power + half_unit(exact);
    }
    return error;
  }
  // |v| < 1: the divisions by 10^-256 ... 10^-1 bring it into [0.1, 1), one for each
  // binary digit of -E - 1, then it is multiplied by 10.
  const int a = -e - 1;
  for (int p = 256; p >= 1; p /= 2) {
    if ((a & p) == 0) continue;
    const long double reciprocal = std::pow(10.0L, -p);
    const long double held_error = half_unit(reciprocal);  // nearest double-extended value
    const long double divisor_low = reciprocal - held_error;
    error = (error + exact * held_error / reciprocal) / divisor_low;
    exact /= reciprocal;
    error += half_unit(exact);
  }
  // Times 10: exact for a double's 53 bits, rounded once a division has filled all 64.
  return a == 0 ? error * 10 : error * 10 + half_unit(exact * 10);
}

/* ==== the exact roundings ==== */

// |v| x 10^decimals rounded half away from zero; with `either`, |v| x 10^decimals lies
// within `band` of the half between `down` and `down + 1`, and both are allowed.
struct Rounding {
  Wide down = 0;
  bool up = false;
  bool either = false;
};

Rounding round_scaled(const ExactBinary& b, int decimals, long double band) {
  const Wide n = static_cast<Wide>(b.significand) * power_of_ten(decimals);
  Rounding r;
  if (b.shift <= 0) {
    r.down = n << -b.shift;  // a whole number: no half anywhere near
    return r;
  }
  if (b.shift >= 127) return r;  // below 2^-47: rounds to 0, far from 1/2
  const Wide half = static_cast<Wide>(1) << (b.shift - 1);
  const Wide rest = n & ((half << 1) - 1);
  r.down = n >> b.shift;
  r.up = rest >= half;
  const Wide gap = rest >= half ? rest - half : half - rest;
  r.either =
      band > 0 && static_cast<long double>(gap) <= std::ldexp(band * (1.0L + 0x1p-40L), b.shift);
  return r;
}

std::vector<Wide> allowed(const Rounding& r) {
  if (r.either) return {r.down, r.down + 1};
  return {r.up ? r.down + 1 : r.down};
}

struct Expected {
  std::vector<std::string> texts;  // the allowed texts
  bool exponent_form = false;      // also allowed: "%", the sign position, any layout
};

// The free-form texts of the overflow form: sign position, then 15 significant digits
// without trailing zeros. A text that needs more than 15 digits before the point takes
// the exponent form, whose layout is the implementation's own.
void add_free_form_texts(double v, const ExactBinary& b, Expected& expected) {
  if (std::fabs(v) >= 1e15) {
    expected.exponent_form = true;
    return;
  }
  const int e = decimal_exponent(b);
  const long double band = scaling_error(v, e) * 1e14L;
  for (const Wide q : allowed(round_scaled(b, 14 - e, band))) {
    std::string digits = decimal(q);
    int exponent = e;
    if (digits.size() > 15) {  // carried into a new first digit
      digits.pop_back();
      ++exponent;
    }
    if (exponent > 14) {
      expected.exponent_form = true;
      continue;
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    std::string text = "%";
    text += v < 0 ? '-' : ' ';
    for (int i = 0; i <= exponent; ++i) {
      text += i < static_cast<int>(digits.size()) ? digits[i] : '0';
    }
    if (static_cast<int>(digits.size()) > exponent + 1) text += "." + digits.substr(exponent + 1);
    expected.texts.push_back(text);
  }
}

Expected expected_texts(double v) {
  Expected expected;
  const bool negative = v < 0;
  const int room = negative ? 3 : 4;
  if (v == 0) return {{"   0.00000000"}};
  const ExactBinary b = exact_binary(v);
  if (std::fabs(v) >= 10000) {  // at least five integer digits however it rounds
    add_free_form_texts(v, b, expected);
    return expected;
  }
  long double band = 0;
  if (std::fabs(v) >= 1e-12) {
    const int e = decimal_exponent(b);
    band = scaling_error(v, e) * std::pow(10.0L, e + 8);
  }
  bool overflowed = false;
  for (const Wide q : allowed(round_scaled(b, 8, band))) {
    const std::string integer_digits = decimal(q / 100000000);
    const int width = static_cast<int>(integer_digits.size());
    if (width > room) {
      if (!overflowed) add_free_form_texts(v, b, expected);
      overflowed = true;
      continue;
    }
    std::string decimals = decimal(q % 100000000);
    decimals.insert(0, 8 - decimals.size(), '0');
    expected.texts.push_back(std::string(room - width, ' ') + (negative ? "-" : "") +
                             integer_digits + "." + decimals);
  }
  return expected;
}

void check(double v) {
  if (!std::isfinite(v)) return;
  char text[zubrik::textio::kNumberTextCapacity];
  const std::size_t n = zubrik::textio::picture_field(v, zubrik::textio::kCoordinatePicture, text);
  if (n == 0 || n > sizeof text) mismatch(v, "<length " + std::to_string(n) + ">", {});
  const std::string got(text, n);
  const Expected expected = expected_texts(v);
  for (const std::string& allowed_text : expected.texts) {
    if (got == allowed_text) return;
  }
  if (expected.exponent_form && got.size() > 2 && got[0] == '%' && got[1] == (v < 0 ? '-' : ' ')) {
    return;
  }
  mismatch(v, got, expected.texts);
}

// The same sign and significand with the exponent folded into 2^-31 .. 2^14.
double folded(std::uint64_t bits) {
  const std::uint64_t exponent = 1023 - 31 + ((bits >> 52) & 0x7FF) % 46;
  return std::bit_cast<double>((bits & 0x800FFFFFFFFFFFFFull) | (exponent << 52));
}

// A double a few units in the last place from a half of the eighth decimal, or from an
// exact tie j / 512: the values where a faulty rounding shows.
double near_a_half(std::uint64_t bits) {
  double v = 0;
  if (bits & 1) {
    const std::uint64_t j = ((bits >> 8) % (512 * 12000)) | 1;  // odd: an exact tie
    v = static_cast<double>(j) / 512;
  } else {
    const std::uint64_t k = (bits >> 8) % 1200000000000ull;  // up to 12000
    v = (static_cast<double>(k) + 0.5) / 1e8;
  }
  const int steps = static_cast<int>((bits >> 1) & 7) - 3;  // -3 .. +4 units
  for (int i = 0; i < steps; ++i) v = std::nextafter(v, INFINITY);
  for (int i = 0; i > steps; --i) v = std::nextafter(v, -INFINITY);
  return (bits & 0x10) ? -v : v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, data + at, 8);
    check(std::bit_cast<double>(bits));
    check(folded(bits));
    check(near_a_half(bits));
  }
  return 0;
}
