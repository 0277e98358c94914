// Paints the text screen from its cell model: the Japanese fixed-pitch font (a
// SHIFTJIS_CHARSET font, so Japanese shows in every locale), one cell per byte, a
// double-byte character over two cells, each cell in its colours.
#pragma once

#include <windows.h>

#include <memory>

#include "host/host_window.h"
#include "host/win32/scroll_layout.h"

namespace zubrik::host::win32 {

class ScreenPainter {
 public:
  // Nothing when the font cannot be made.
  static std::unique_ptr<ScreenPainter> create();
  ~ScreenPainter();
  ScreenPainter(const ScreenPainter&) = delete;
  ScreenPainter& operator=(const ScreenPainter&) = delete;

  CellSize cell() const { return cell_; }

  // The screen with row `first_row` and column `first_column` at the top-left of `area`;
  // whatever of `area` the cells do not cover is painted black.
  void paint(HDC dc, const ScreenImage& screen, int first_row, int first_column,
             const RECT& area) const;

 private:
  ScreenPainter(HFONT font, CellSize cell) : font_(font), cell_(cell) {}

  HFONT font_;
  CellSize cell_;
};

}  // namespace zubrik::host::win32
