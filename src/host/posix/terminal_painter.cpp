#include "host/posix/terminal_painter.h"

#include <algorithm>
#include <cstring>

#include "core/cp932.h"

namespace zubrik::host::posix {
namespace {

constexpr const char* kWhiteOnBlack = "\x1b[0;38;5;231;48;5;16m";
constexpr const char* kResetColours = "\x1b[0m";
constexpr const char* kHideCursor = "\x1b[?25l";
constexpr const char* kShowCursor = "\x1b[?25h";
constexpr const char* kClearTerminal = "\x1b[2J";
constexpr char kUnshowable = '?';

std::string move_to(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

TerminalPainter::TerminalPainter(const char* character_set) : to_locale_(character_set, "CP932") {}

// The view starts again from the top-left, moved only as far as the caret needs, so that
// a terminal made larger shows as much of the screen as it can hold.
void TerminalPainter::resize(int rows, int columns) {
  terminal_rows_ = std::max(1, rows);
  terminal_columns_ = std::max(2, columns);
  top_ = 0;
  left_ = 0;
  everything_ = true;
}

// Keeps the caret (or the console cursor) inside the part of the screen shown.
void TerminalPainter::follow_focus(const ScreenImage& screen) {
  const int visible_rows = std::min(terminal_rows_, ScreenImage::kRows);
  const int visible_columns = std::min(terminal_columns_, ScreenImage::kColumns);
  const int row = screen.caret_shown ? screen.caret_row : screen.cursor_row;
  const int column = screen.caret_shown ? screen.caret_column : screen.cursor_column;
  const int top = std::clamp(top_, std::max(0, row - visible_rows + 1), row);
  const int left = std::clamp(left_, std::max(0, column - visible_columns + 1), column);
  const int new_top = std::min(top, ScreenImage::kRows - visible_rows);
  const int new_left = std::min(left, ScreenImage::kColumns - visible_columns);
  if (new_top != top_ || new_left != left_) everything_ = true;
  top_ = new_top;
  left_ = new_left;
}

// The visible columns of one row in the locale's character set. A double-byte character
// takes its two columns; the cursor is put right after it, so that a character the
// terminal draws one column wide cannot shift the rest of the row.
std::string TerminalPainter::row_text(const ScreenImage& screen, int row) {
  const int visible_columns = std::min(terminal_columns_, ScreenImage::kColumns);
  const int end = left_ + visible_columns;
  std::string text;
  bool after_double_byte = false;
  int column = 0;
  while (column < ScreenImage::kColumns) {
    const std::uint8_t byte = screen.byte_at(row, column);
    const bool double_byte = core::character_length(screen.row_bytes(row), column) == 2;
    const int width = double_byte ? 2 : 1;
    if (column >= left_ && column + width <= end) {
      if (after_double_byte) text += "\x1b[" + std::to_string(column - left_ + 1) + "G";
      after_double_byte = false;
      const char cell[2] = {static_cast<char>(byte),
                            static_cast<char>(double_byte ? screen.byte_at(row, column + 1) : 0)};
      const std::optional<std::string> shown =
          (byte >= 0x20 && byte != 0x7F) ? to_locale_.convert(std::string_view(cell, width))
                                         : std::nullopt;
      if (shown && !shown->empty()) {
        text += *shown;
      } else {
        text.append(static_cast<std::size_t>(width), kUnshowable);
      }
      after_double_byte = double_byte;
    } else if (column < end && column + width > left_) {
      // Cut by an edge of the visible part: blanks.
      for (int c = std::max(column, left_); c < std::min(column + width, end); ++c) text += ' ';
    }
    column += width;
  }
  return text;
}

std::string TerminalPainter::paint(const ScreenImage& screen) {
  follow_focus(screen);
  std::string out = kHideCursor;
  if (everything_) out += std::string(kResetColours) + kClearTerminal;
  const int visible_rows = std::min(terminal_rows_, ScreenImage::kRows);
  bool painted_any = false;
  for (int row = top_; row < top_ + visible_rows; ++row) {
    const std::uint8_t* cells = screen.bytes.data() + row * ScreenImage::kColumns;
    std::uint8_t* before = painted_.data() + row * ScreenImage::kColumns;
    if (!everything_ && std::memcmp(cells, before, ScreenImage::kColumns) == 0) continue;
    std::memcpy(before, cells, ScreenImage::kColumns);
    out += move_to(row - top_, 0);
    out += kWhiteOnBlack;
    out += row_text(screen, row);
    painted_any = true;
  }
  everything_ = false;
  if (painted_any) out += kResetColours;
  if (screen.caret_shown) {
    out += move_to(screen.caret_row - top_, screen.caret_column - left_);
    out += kShowCursor;
  }
  return out;
}

std::string TerminalPainter::plain_text(const ScreenImage& screen) {
  const auto row_bytes = [&](int row) {
    std::string_view bytes(
        reinterpret_cast<const char*>(screen.bytes.data()) + row * ScreenImage::kColumns,
        ScreenImage::kColumns);
    const std::size_t end = bytes.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
  };
  int rows = ScreenImage::kRows;
  while (rows > 0 && row_bytes(rows - 1).empty()) --rows;
  std::string text;
  for (int row = 0; row < rows; ++row) {
    std::string bytes(row_bytes(row));
    for (char& byte : bytes) {
      const auto code = static_cast<std::uint8_t>(byte);
      if (code < 0x20 || code == 0x7F) byte = kUnshowable;
    }
    text += to_locale_.convert_replacing(bytes, kUnshowable);
    text += "\r\n";
  }
  return text;
}

}  // namespace zubrik::host::posix
