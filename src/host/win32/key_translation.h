// Window key messages turned into the console's key codes.
//   WM_CHAR      a typed character, through CP932, lead byte first for a double-byte one;
//                control characters (Ctrl+A to Ctrl+Z, Backspace, Tab, Enter, Esc) as
//                they come, Ctrl+C (3) included
//   WM_KEYDOWN   the keys that type no character: Delete, Home (Shift+Home), Clear,
//                Insert, Page Up and Down, End, the arrows, Execute; function keys and
//                everything else give nothing
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zubrik::host::win32 {

// The key code of a key without a character, or nothing.
std::optional<std::uint8_t> key_code_of_key(unsigned virtual_key, bool shift_held);

// The key codes of one typed UTF-16 unit: one or two bytes, or "?" when the character
// has no CP932 form (as Windows gives a program of the Japanese code page).
std::string key_codes_of_character(wchar_t character);

}  // namespace zubrik::host::win32
