// The floating-point unit's start state on Windows. Windows starts a program with the x87
// precision control at 53 bits; the conversion's intermediates need the 64-bit
// significand of long double, so the control word is set explicitly.
#pragma once

#include <cstdint>

namespace zubrik::host::win32 {

// x87: 64-bit precision, round to nearest (ties to even), every exception masked, every
// flag cleared. SSE (doubles): the same rounding, every exception masked and cleared.
void reset_floating_point();

// Clears every exception flag of both units and leaves their control as it is: flags that
// system code left set (while window messages were handled) must not reach the
// conversion's next checked operation.
void clear_floating_point_flags();

// The x87 control word as it is now, and a way to set it (for tests).
std::uint16_t x87_control_word();
void set_x87_control_word(std::uint16_t word);

inline constexpr std::uint16_t kX87StartState = 0x037F;  // PC = 64 bits, RC = nearest, all masked
inline constexpr std::uint16_t kX87Double = 0x027F;      // PC = 53 bits: Windows's start state

}  // namespace zubrik::host::win32
