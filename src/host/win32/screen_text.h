// The text screen as plain text for the clipboard: every row that is not entirely blank,
// without its trailing blanks, followed by CR LF; blank rows are left out. CP932 bytes.
#pragma once

#include <string>

#include "host/host_window.h"

namespace zubrik::host::win32 {

std::string screen_text(const ScreenImage& screen);

}  // namespace zubrik::host::win32
