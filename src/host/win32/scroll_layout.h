// How much of the 80 x 24 text screen the window shows, and which scroll bars it needs.
// The window is never larger than the whole screen; once it is more than one row (one
// column) smaller, the vertical (horizontal) bar is shown and scrolls by whole rows
// (columns). A bar takes room from the other direction, which may then need its own.
#pragma once

namespace zubrik::host::win32 {

struct CellSize {
  int width = 8;
  int height = 16;
};

struct ScrollLayout {
  bool vertical_bar = false;
  bool horizontal_bar = false;
  int visible_rows = 24;  // whole rows in the client area (all 24 without the bar)
  int visible_columns = 80;
};

// `width` and `height`: the client area the window would have without scroll bars;
// `bar_width` and `bar_height`: what a vertical and a horizontal bar take.
ScrollLayout scroll_layout(int width, int height, CellSize cell, int bar_width, int bar_height);

// The first row (column) shown, kept within the screen for that many visible ones.
int clamp_origin(int origin, int visible, int total);

}  // namespace zubrik::host::win32
