#include "host/win32/scroll_layout.h"

#include <algorithm>

#include "host/host_window.h"

namespace zubrik::host::win32 {

ScrollLayout scroll_layout(int width, int height, CellSize cell, int bar_width, int bar_height) {
  const int full_width = ScreenImage::kColumns * cell.width;
  const int full_height = ScreenImage::kRows * cell.height;
  ScrollLayout layout;
  // A bar in one direction narrows the other: decide again until nothing changes (a bar
  // once needed stays needed, so this ends after at most three rounds).
  for (bool changed = true; changed;) {
    const int client_width = width - (layout.vertical_bar ? bar_width : 0);
    const int client_height = height - (layout.horizontal_bar ? bar_height : 0);
    const bool vertical = full_height - client_height > cell.height;
    const bool horizontal = full_width - client_width > cell.width;
    changed = vertical != layout.vertical_bar || horizontal != layout.horizontal_bar;
    layout.vertical_bar = vertical;
    layout.horizontal_bar = horizontal;
  }
  const int client_width = width - (layout.vertical_bar ? bar_width : 0);
  const int client_height = height - (layout.horizontal_bar ? bar_height : 0);
  layout.visible_rows =
      layout.vertical_bar ? std::max(1, client_height / cell.height) : ScreenImage::kRows;
  layout.visible_columns =
      layout.horizontal_bar ? std::max(1, client_width / cell.width) : ScreenImage::kColumns;
  return layout;
}

int clamp_origin(int origin, int visible, int total) {
  return std::clamp(origin, 0, std::max(0, total - visible));
}

}  // namespace zubrik::host::win32
