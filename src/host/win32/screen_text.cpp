/*
 * Turns the screen's cell bytes into lines of text, keeping the blanks at the start of and inside
 * each row.
 */
#include "host/win32/screen_text.h"

#include <string_view>

namespace zubrik::host::win32 {

std::string screen_text(const ScreenImage& screen) {
  std::string text;
  for (int row = 0; row < ScreenImage::kRows; ++row) {
    std::string_view cells(
        reinterpret_cast<const char*>(screen.bytes.data()) + row * ScreenImage::kColumns,
        ScreenImage::kColumns);
    // Only the space byte counts as blank; a row of nothing else gives npos.
    const std::size_t last = cells.find_last_not_of(' ');
    if (last == std::string_view::npos) continue;
    text.append(cells.substr(0, last + 1));
    text.append("\r\n");
  }
  return text;
}

}  // namespace zubrik::host::win32
