/*
 * Sets and clears the state of the x87 and SSE units, which keep separate control and flag
 * registers, so each operation is done for both.
 */
#include "host/win32/floating_point.h"

#include <cfenv>

namespace zubrik::host::win32 {
namespace {

constexpr std::uint32_t kSseStartState = 0x1F80;  // all exceptions masked, nearest, no flags
constexpr std::uint32_t kSseFlags = 0x003F;

}  // namespace

std::uint16_t x87_control_word() {
  std::uint16_t word = 0;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

void set_x87_control_word(std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

void reset_floating_point() {
  // Cleared first, because fldcw would raise an unmasked exception that is still pending.
  asm volatile("fnclex");
  set_x87_control_word(kX87StartState);
  std::uint32_t sse = kSseStartState;
  asm volatile("ldmxcsr %0" : : "m"(sse));
  std::feclearexcept(FE_ALL_EXCEPT);
}

void clear_floating_point_flags() {
  asm volatile("fnclex");
  std::uint32_t sse = 0;
  asm volatile("stmxcsr %0" : "=m"(sse));
  // One register holds flags and control, so only the six flag bits are cleared.
  sse &= ~kSseFlags;
  asm volatile("ldmxcsr %0" : : "m"(sse));
}

}  // namespace zubrik::host::win32
