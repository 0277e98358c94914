// The two copy commands of the system menu, modelled on handing memory over only on
// success: everything is made first, the clipboard is opened, emptied and given the
// formats, and whatever it did not take is freed again.
//   text      CF_TEXT (CP932 bytes, each row with CR LF), CF_LOCALE 0x0411 (so readers
//             convert it as Japanese whatever the system locale is), CF_UNICODETEXT
//   picture   CF_BITMAP of the client area, painted from the cell model
#pragma once

#include <windows.h>

#include <string_view>

namespace zubrik::host::win32 {

// False when the clipboard could not be opened.
bool copy_text_to_clipboard(HWND owner, std::string_view cp932_text);
bool copy_bitmap_to_clipboard(HWND owner, HBITMAP bitmap);  // the bitmap is taken over

}  // namespace zubrik::host::win32
