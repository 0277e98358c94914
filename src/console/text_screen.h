// The text screen: 24 rows of 80 cells written at the console cursor, like a terminal.
//   CR      cursor to column 0 of its row
//   LF      cursor down one row, same column
//   a byte  put at the cursor, which moves right; after column 79 it goes to column 0 of
//           the next row (so 80 bytes and CR LF leave an empty row)
//   a double-byte character is never split: with only column 79 left, that cell becomes a
//           blank and the character begins the next row
//   below row 23 the screen scrolls up one row; nothing that leaves the top is kept
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host_window.h"

namespace zubrik::console {

struct CellPosition {
  int row = 0;
  int column = 0;
  friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

using core::is_lead_byte;

class TextScreen {
 public:
  static constexpr int kRows = host::ScreenImage::kRows;
  static constexpr int kColumns = host::ScreenImage::kColumns;

  // Tells `window` of every change and of every row the cursor leaves for good.
  explicit TextScreen(host::HostWindow& window);

  void write(std::string_view bytes);

  CellPosition cursor() const { return {image_.cursor_row, image_.cursor_column}; }
  void move_cursor(CellPosition position);

  // Rows scrolled away since the screen was made: a line entry follows its start cell
  // up the screen with it.
  std::uint64_t rows_scrolled() const { return rows_scrolled_; }

  void show_caret(CellPosition position);
  void hide_caret();

  const host::ScreenImage& image() const { return image_; }

 private:
  void put(std::uint8_t byte);
  void next_row();
  void finish_rows_through(int row);

  host::HostWindow& window_;
  host::ScreenImage image_;
  bool trail_byte_next_ = false;
  int first_unfinished_row_ = 0;
  std::uint64_t rows_scrolled_ = 0;
};

}  // namespace zubrik::console
