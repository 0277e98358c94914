// Windows starts a program with the x87 precision control at 53 bits; the program start
// must leave it at 64, or intermediates of the conversion come out as doubles.
#include "host/win32/floating_point.h"

#include <gtest/gtest.h>

#include "host/win32/win32_process.h"

namespace zubrik::host::win32 {
namespace {

// 1 + 2^-60 - 1: 2^-60 with a 64-bit significand, 0 when the sum is rounded to 53 bits.
long double small_part_kept() {
  volatile long double one = 1.0L;
  volatile long double small = 0x1p-60L;
  volatile long double sum = one + small;
  return sum - one;
}

TEST(FloatingPoint, TheStartStateKeepsSixtyFourBitIntermediates) {
  set_x87_control_word(kX87Double);  // as Windows starts a program
  EXPECT_EQ(small_part_kept(), 0.0L) << "the case must tell the two precisions apart";

  // What the program start calls.
  RegistrySettings settings(L"Software\\Zubrik01UnitTest");
  Win32Process process(settings);
  process.reset_floating_point();
  EXPECT_EQ(x87_control_word(), kX87StartState);
  EXPECT_EQ(small_part_kept(), 0x1p-60L);
}

TEST(FloatingPoint, TheStartStateRoundsTiesToEven) {
  reset_floating_point();
  // 1 + 2^-64 lies halfway between 1 and 1 + 2^-63: the tie goes to the even 1.
  // 1 + 3 * 2^-64 lies halfway between 1 + 2^-63 (odd) and 1 + 2^-62 (even): it goes up.
  volatile long double one = 1.0L;
  volatile long double tie = 0x1p-64L;
  volatile long double three_ties = 0x3p-64L;
  EXPECT_EQ(one + tie, 1.0L);
  EXPECT_EQ(one + three_ties, 1.0L + 0x1p-62L);
}

}  // namespace
}  // namespace zubrik::host::win32
