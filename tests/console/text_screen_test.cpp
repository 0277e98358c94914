// The text screen's write rules: line ends, wrapping, double-byte characters at a row's
// end, scrolling, and the rows a window is told are finished.
#include "console/text_screen.h"

#include <string>

#include <gtest/gtest.h>

#include "support/script_window.h"

namespace zubrik::console {
namespace {

using testing::ScriptWindow;

const std::string kKa = "\x83J";            // a double-byte character
const std::string kTrailAs81 = "\x81\x81";  // one whose trail byte is also a lead byte

struct WriteCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> rows;  // rows 0, 1, ... without trailing blanks
  CellPosition cursor;
};

TEST(TextScreen, WriteRules) {
  const WriteCase cases[] = {
      {"CR LF", "abc\r\n", {"abc", ""}, {1, 0}},
      {"LF keeps the column", "ab\ncd", {"ab", "  cd"}, {1, 4}},
      {"CR returns to column 0", "abc\rX", {"Xbc"}, {0, 1}},
      {"80 bytes and CR LF leave an empty row",
       std::string(80, 'a') + "\r\n",
       {std::string(80, 'a'), "", ""},
       {2, 0}},
      {"a double-byte character fits columns 78-79",
       std::string(78, 'a') + kKa,
       {std::string(78, 'a') + kKa, ""},
       {1, 0}},
      {"with only column 79 left it begins the next row",
       std::string(79, 'a') + kKa,
       {std::string(79, 'a'), kKa},
       {1, 2}},
      {"a trail byte in the lead range is no lead byte",
       std::string(78, 'a') + kTrailAs81 + "b",
       {std::string(78, 'a') + kTrailAs81, "b"},
       {1, 1}},
      {"a lead byte at column 79 after a character",
       std::string(77, 'a') + kTrailAs81 + kKa,
       {std::string(77, 'a') + kTrailAs81, kKa},
       {1, 2}},
  };
  for (const WriteCase& c : cases) {
    ScriptWindow window;
    TextScreen screen(window);
    screen.write(c.bytes);
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      EXPECT_EQ(window.screen_row(static_cast<int>(row)), c.rows[row]) << c.name << ", row " << row;
    }
    EXPECT_EQ(screen.cursor(), c.cursor) << c.name;
  }
}

TEST(TextScreen, ScrollsUpKeepingNothingThatLeavesTheTop) {
  ScriptWindow window;
  TextScreen screen(window);
  for (int line = 0; line < 30; ++line) screen.write("line " + std::to_string(line) + "\r\n");
  EXPECT_EQ(window.screen_row(0), "line 7");
  EXPECT_EQ(window.screen_row(22), "line 29");
  EXPECT_EQ(window.screen_row(23), "");
  EXPECT_EQ(screen.cursor(), (CellPosition{23, 0}));
  EXPECT_EQ(screen.rows_scrolled(), 7u);
  // Every row went to the window once, in order, when the cursor left it.
  ASSERT_EQ(window.rows.size(), 30u);
  EXPECT_EQ(window.rows.front(), "line 0");
  EXPECT_EQ(window.rows.back(), "line 29");
}

TEST(TextScreen, ARowIsFinishedOnceWhenTheCursorComesBackToIt) {
  ScriptWindow window;
  TextScreen screen(window);
  screen.write(std::string(85, 'a'));
  screen.move_cursor({0, 78});
  screen.write("bbbb");
  EXPECT_EQ(window.rows, std::vector<std::string>{std::string(80, 'a')});
  EXPECT_EQ(window.screen_row(0), std::string(78, 'a') + "bb");
  EXPECT_EQ(window.screen_row(1), "bbaaa");
}

}  // namespace
}  // namespace zubrik::console
