// Painting the console's screen on a terminal: which rows are drawn and when, in which
// colours, CP932 shown in UTF-8 with double-byte characters kept in their columns, and
// the part of the screen a small terminal shows.
#include "host/posix/terminal_painter.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zubrik::host::posix {
namespace {

constexpr const char* kWhiteOnBlack = "0;38;5;231;48;5;16";

// A terminal that understands what the painter sends. Every character takes one column,
// so text after a double-byte character lands in its place only when the painter sets
// the column itself.
class FakeTerminal {
 public:
  FakeTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(rows * columns, " "), colours_(rows * columns) {}

  // Takes the bytes of one paint; what it drew is kept until the next one.
  void take(const std::string& bytes) {
    rows_drawn.clear();
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences are expected";
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        ASSERT_LT(end, bytes.size()) << "an unfinished sequence";
        control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      const auto lead = static_cast<unsigned char>(bytes[i]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      put(bytes.substr(i, length));
      i += length;
    }
  }

  const std::string& cell(int row, int column) const { return cells_[row * columns_ + column]; }
  const std::string& colour(int row, int column) const { return colours_[row * columns_ + column]; }
  std::string row_text(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) text += cell(row, column);
    return text;
  }

  std::set<int> rows_drawn;  // by the last paint
  bool cursor_shown = true;
  int cursor_row = 0;
  int cursor_column = 0;
  int clears = 0;
  int cells_past_the_edge = 0;  // a real terminal would wrap them onto the next row

 private:
  void control(const std::string& parameters, char final_byte) {
    switch (final_byte) {
      case 'H': {
        const std::size_t separator = parameters.find(';');
        cursor_row = std::atoi(parameters.c_str()) - 1;
        cursor_column = std::atoi(parameters.c_str() + separator + 1) - 1;
        break;
      }
      case 'G': cursor_column = std::atoi(parameters.c_str()) - 1; break;
      case 'm': colour_ = parameters; break;
      case 'J':
        ++clears;
        cells_.assign(cells_.size(), " ");
        break;
      case 'l':
      case 'h':
        ASSERT_EQ(parameters, "?25");
        cursor_shown = final_byte == 'h';
        break;
      default: FAIL() << "unexpected sequence ending in " << final_byte;
    }
  }

  void put(const std::string& character) {
    if (cursor_row < 0 || cursor_row >= rows_ || cursor_column < 0 || cursor_column >= columns_) {
      ++cells_past_the_edge;
    } else {
      cells_[cursor_row * columns_ + cursor_column] = character;
      colours_[cursor_row * columns_ + cursor_column] = colour_;
      rows_drawn.insert(cursor_row);
    }
    ++cursor_column;
  }

  int rows_;
  int columns_;
  std::vector<std::string> cells_;
  std::vector<std::string> colours_;
  std::string colour_;
};

ScreenImage blank_screen() {
  ScreenImage screen;
  screen.bytes.fill(' ');
  screen.colours.fill(ScreenImage::kWhiteOnBlack);
  return screen;
}

void put_text(ScreenImage& screen, int row, int column, const std::string& cp932) {
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    screen.bytes[row * ScreenImage::kColumns + column + static_cast<int>(i)] =
        static_cast<std::uint8_t>(cp932[i]);
  }
}

std::string row_label(int row) { return "row " + std::to_string(row); }

// Each row starts with its own label, so a terminal row tells which screen row it shows.
ScreenImage labelled_screen() {
  ScreenImage screen = blank_screen();
  for (int row = 0; row < ScreenImage::kRows; ++row) put_text(screen, row, 0, row_label(row));
  return screen;
}

std::string padded(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

std::set<int> all_rows(int count) {
  std::set<int> rows;
  for (int row = 0; row < count; ++row) rows.insert(row);
  return rows;
}

TEST(TerminalPainter, FirstPaintDrawsEveryRowInWhiteOnBlack) {
  for (const bool caret_shown : {false, true}) {
    SCOPED_TRACE(caret_shown ? "caret shown" : "caret hidden");
    TerminalPainter painter("UTF-8");
    painter.resize(24, 80);
    FakeTerminal terminal(24, 80);
    ScreenImage screen = labelled_screen();
    screen.caret_shown = caret_shown;
    screen.caret_row = 5;
    screen.caret_column = 10;
    screen.cursor_row = 7;  // the caret, not the console cursor, places the terminal's cursor
    screen.cursor_column = 3;
    terminal.take(painter.paint(screen));

    EXPECT_EQ(terminal.clears, 1);
    EXPECT_EQ(terminal.rows_drawn, all_rows(24));
    EXPECT_EQ(terminal.cells_past_the_edge, 0);
    for (int row = 0; row < 24; ++row) {
      EXPECT_EQ(terminal.row_text(row), padded(row_label(row), 80));
      for (int column = 0; column < 80; ++column) {
        ASSERT_EQ(terminal.colour(row, column), kWhiteOnBlack) << row << ", " << column;
      }
    }
    EXPECT_EQ(terminal.cursor_shown, caret_shown);
    if (caret_shown) {
      EXPECT_EQ(terminal.cursor_row, 5);
      EXPECT_EQ(terminal.cursor_column, 10);
    }
  }
}

TEST(TerminalPainter, LaterPaintsDrawOnlyTheRowsThatChanged) {
  TerminalPainter painter("UTF-8");
  painter.resize(24, 80);
  FakeTerminal terminal(24, 80);
  ScreenImage screen = labelled_screen();
  terminal.take(painter.paint(screen));

  // Nothing changed: the cursor stays hidden and nothing else is sent.
  EXPECT_EQ(painter.paint(screen), "\x1b[?25l");

  screen.caret_shown = true;
  screen.caret_row = 5;
  screen.caret_column = 10;
  EXPECT_EQ(painter.paint(screen), "\x1b[?25l\x1b[6;11H\x1b[?25h");

  put_text(screen, 12, 40, "X");
  terminal.take(painter.paint(screen));
  EXPECT_EQ(terminal.rows_drawn, std::set<int>{12});
  EXPECT_EQ(terminal.row_text(12), padded(row_label(12), 40) + padded("X", 40));
  EXPECT_EQ(terminal.colour(12, 40), kWhiteOnBlack);
  EXPECT_TRUE(terminal.cursor_shown);
  EXPECT_EQ(terminal.cursor_row, 5);
  EXPECT_EQ(terminal.cursor_column, 10);

  // A resize repaints everything.
  painter.resize(24, 80);
  terminal.take(painter.paint(screen));
  EXPECT_EQ(terminal.rows_drawn, all_rows(24));
}

TEST(TerminalPainter, DoubleByteCharactersKeepTheirColumns) {
  TerminalPainter painter("UTF-8");
  FakeTerminal terminal(24, 80);
  ScreenImage screen = blank_screen();
  put_text(screen, 0, 0, "a\x83\x65z");                 // a テ z
  put_text(screen, 1, 0, "\x83\x65\x83\x58\x83\x67y");  // テスト y
  put_text(screen, 2, 0, "\xb1x");                      // half-width ｱ, one column
  put_text(screen, 3, 78, "\x8a\xbf");                  // 漢 in the last two columns
  terminal.take(painter.paint(screen));

  EXPECT_EQ(terminal.cell(0, 0), "a");
  EXPECT_EQ(terminal.cell(0, 1), "テ");
  EXPECT_EQ(terminal.cell(0, 3), "z");
  EXPECT_EQ(terminal.cell(1, 0), "テ");
  EXPECT_EQ(terminal.cell(1, 2), "ス");
  EXPECT_EQ(terminal.cell(1, 4), "ト");
  EXPECT_EQ(terminal.cell(1, 6), "y");
  EXPECT_EQ(terminal.cell(1, 7), " ");
  EXPECT_EQ(terminal.cell(2, 0), "ｱ");
  EXPECT_EQ(terminal.cell(2, 1), "x");
  EXPECT_EQ(terminal.cell(3, 78), "漢");
  EXPECT_EQ(terminal.cells_past_the_edge, 0);
}

TEST(TerminalPainter, UnshowableBytesBecomeQuestionMarks) {
  struct Case {
    const char* name;
    std::string bytes;  // at column 10 of row 0
    std::string shown;  // columns 10 onwards
  };
  const Case cases[] = {
      {"control codes", std::string("\x01\x1b\x0d\x00", 4) + "x", "????x"},
      {"DEL", "\x7fx", "?x"},
      {"bytes CP932 leaves unassigned", "\x80\xa0\xfdx", "???x"},
      {"an unassigned double-byte code takes both columns", "\x85\x40x", "??x"},
  };
  for (const Case& c : cases) {
    TerminalPainter painter("UTF-8");
    FakeTerminal terminal(24, 80);
    ScreenImage screen = blank_screen();
    put_text(screen, 0, 10, c.bytes);
    terminal.take(painter.paint(screen));
    EXPECT_EQ(terminal.row_text(0).substr(10, c.shown.size()), c.shown) << c.name;
  }

  // A lead byte in the last column has no trail byte on its row.
  TerminalPainter painter("UTF-8");
  FakeTerminal terminal(24, 80);
  ScreenImage screen = blank_screen();
  put_text(screen, 0, 79, "\x83");
  put_text(screen, 1, 0, "e");
  terminal.take(painter.paint(screen));
  EXPECT_EQ(terminal.cell(0, 79), "?");
  EXPECT_EQ(terminal.cell(1, 0), "e");
  EXPECT_EQ(terminal.cells_past_the_edge, 0);
}

TEST(TerminalPainter, ASmallTerminalShowsThePartHoldingTheCaret) {
  TerminalPainter painter("UTF-8");
  painter.resize(10, 40);
  FakeTerminal terminal(10, 40);
  ScreenImage screen = blank_screen();
  // Each row names itself at the first column of the part shown (21), and carries marks
  // just outside it on both sides.
  for (int row = 0; row < ScreenImage::kRows; ++row) {
    put_text(screen, row, 20, "<" + row_label(row));
    put_text(screen, row, 61, ">");
  }
  put_text(screen, 15, 20, "\x83\x65");  // テ over the left edge
  put_text(screen, 16, 60, "\x83\x65");  // テ over the right edge
  screen.caret_shown = true;
  screen.caret_row = 20;
  screen.caret_column = 60;
  terminal.take(painter.paint(screen));

  // Rows 11 to 20 and columns 21 to 60: the caret in the bottom-right corner.
  EXPECT_TRUE(terminal.cursor_shown);
  EXPECT_EQ(terminal.cursor_row, 9);
  EXPECT_EQ(terminal.cursor_column, 39);
  EXPECT_EQ(terminal.rows_drawn, all_rows(10));
  EXPECT_EQ(terminal.cells_past_the_edge, 0);
  for (int row = 11; row <= 20; ++row) {
    const std::string text = terminal.row_text(row - 11);
    if (row == 15) {
      EXPECT_EQ(text, padded(" " + row_label(row).substr(1), 40)) << "cut on the left";
    } else if (row == 16) {
      EXPECT_EQ(text, padded(row_label(row), 40)) << "cut on the right";
    } else {
      EXPECT_EQ(text, padded(row_label(row), 40));
    }
  }

  // The caret back at the top-left: the view follows and everything is drawn again.
  screen.caret_row = 0;
  screen.caret_column = 0;
  terminal.take(painter.paint(screen));
  EXPECT_EQ(terminal.rows_drawn, all_rows(10));
  EXPECT_EQ(terminal.cursor_row, 0);
  EXPECT_EQ(terminal.cursor_column, 0);
  EXPECT_EQ(terminal.row_text(0), std::string(20, ' ') + "<row 0" + std::string(14, ' '));
}

// After any size change the view starts again from the top-left, moved only as far as
// the caret needs: a terminal made larger shows all it can, not just the caret's part.
TEST(TerminalPainter, ASizeChangePlacesTheViewAfreshAndDrawsEverything) {
  ScreenImage screen = blank_screen();
  const std::string row_text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
  put_text(screen, 0, 0, row_text);
  put_text(screen, 9, 0, "row 9");
  screen.caret_shown = true;
  screen.caret_row = 0;
  screen.caret_column = 41;

  struct Size {
    int rows;
    int columns;
    std::string first_row;  // what the terminal's first row shows
    int cursor_column;
  };
  const Size sizes[] = {
      {24, 2, "EF", 1},
      {24, 31, row_text.substr(11, 31), 30},
      {24, 1, "EF", 1},  // a terminal of one column still gets the painter's two
      {10, 80, padded(row_text, 80), 41},
      {24, 42, row_text.substr(0, 42), 41},
  };
  TerminalPainter painter("UTF-8");
  painter.resize(24, 80);
  painter.paint(screen);
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.rows) + " x " + std::to_string(size.columns));
    painter.resize(size.rows, size.columns);
    FakeTerminal terminal(size.rows, std::max(2, size.columns));
    terminal.take(painter.paint(screen));
    EXPECT_EQ(terminal.clears, 1);
    EXPECT_EQ(terminal.rows_drawn, all_rows(size.rows));
    EXPECT_EQ(terminal.row_text(0), size.first_row);
    EXPECT_EQ(terminal.cursor_row, 0);
    EXPECT_EQ(terminal.cursor_column, size.cursor_column);
    EXPECT_EQ(terminal.cells_past_the_edge, 0);
  }
}

TEST(TerminalPainter, WithoutTheCaretTheViewFollowsTheConsoleCursor) {
  TerminalPainter painter("UTF-8");
  painter.resize(10, 40);
  FakeTerminal terminal(10, 40);
  ScreenImage screen = labelled_screen();
  screen.cursor_row = 23;
  screen.cursor_column = 0;
  terminal.take(painter.paint(screen));
  EXPECT_FALSE(terminal.cursor_shown);
  EXPECT_EQ(terminal.row_text(0), padded(row_label(14), 40));
  EXPECT_EQ(terminal.row_text(9), padded(row_label(23), 40));
}

// What is left on the normal screen when the window closes.
TEST(TerminalPainter, PlainTextHoldsTheRowsUpToTheLastOneThatIsNotBlank) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> rows;  // CP932 text at column 0
    std::string text;
  };
  std::string blank_rows_and_end;
  for (int row = 0; row < 23; ++row) blank_rows_and_end += "\r\n";
  blank_rows_and_end += "end\r\n";
  const Case cases[] = {
      {"a blank screen", {}, ""},
      {"trailing blanks and blank rows at the end go",
       {{0, "abc  "}, {2, " d"}},
       "abc\r\n\r\n d\r\n"},
      {"in the locale's character set", {{0, "\x83\x65\x83\x58\x83\x67 ok"}}, "テスト ok\r\n"},
      {"unshowable bytes", {{0, std::string("\x1b[2J\x07\x7f\x85\x40x", 9)}}, "?[2J????x\r\n"},
      {"the last row", {{23, "end"}}, blank_rows_and_end},
  };
  for (const Case& c : cases) {
    ScreenImage screen = blank_screen();
    for (const auto& [row, text] : c.rows) put_text(screen, row, 0, text);
    TerminalPainter painter("UTF-8");
    EXPECT_EQ(painter.plain_text(screen), c.text) << c.name;
  }
}

}  // namespace
}  // namespace zubrik::host::posix
