// Paints the console's screen on a terminal: the 24 rows of 80 cells at the top-left in
// white on black, CP932 shown in the locale's character set, a double-byte character
// two columns wide, the caret as the terminal's cursor. A terminal smaller than 80 x 24
// shows the part of the screen that holds the caret (or the console cursor).
//
//   ESC [ ? 25 l / h      hide / show the cursor
//   ESC [ r ; c H         move the cursor to row r, column c (from 1)
//   ESC [ c G             move to column c of the row
//   ESC [ 0;38;5;231;48;5;16 m    white (255,255,255) on black; ESC [ 0 m to reset
//   ESC [ 2 J             clear the terminal (after a size change)
#pragma once

#include <array>
#include <string>

#include "host/host_window.h"
#include "host/posix/code_page.h"

namespace zubrik::host::posix {

class TerminalPainter {
 public:
  explicit TerminalPainter(const char* character_set);

  // A new terminal size: everything is drawn again at the next paint.
  void resize(int rows, int columns);

  // The bytes that bring the terminal up to `screen`: every visible row after a resize
  // or a move of the visible part, else only the rows that changed.
  std::string paint(const ScreenImage& screen);

  // The screen as plain text, for the normal screen once the window has closed: each row
  // without its trailing blanks and followed by CR LF, the blank rows at the end left out.
  std::string plain_text(const ScreenImage& screen);

 private:
  void follow_focus(const ScreenImage& screen);
  std::string row_text(const ScreenImage& screen, int row);

  CodePageConverter to_locale_;
  int terminal_rows_ = ScreenImage::kRows;
  int terminal_columns_ = ScreenImage::kColumns;
  int top_ = 0;   // the first screen row shown
  int left_ = 0;  // the first screen column shown
  bool everything_ = true;
  std::array<std::uint8_t, ScreenImage::kRows * ScreenImage::kColumns> painted_{};
};

}  // namespace zubrik::host::posix
