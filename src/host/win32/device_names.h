// The names Windows takes for its devices in any folder: CON, PRN, AUX, NUL, COM1 to COM9
// and LPT1 to LPT9, in any letter case, with any extension, with blanks before it or at
// the end. A channel never opens one (it would read or write the device, not a file).
#pragma once

#include <string_view>

namespace zubrik::host::win32 {

// `name` as the program was given it, in UTF-16; only its last part is looked at, and
// each piece of that part between colons ("C:NUL", "NUL:").
bool is_device_name(std::wstring_view name);

}  // namespace zubrik::host::win32
