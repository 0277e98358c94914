// The pieces of the console window that decide without a window: which scroll bars a
// size needs, the text the copy command puts on the clipboard, and the key codes of
// typed characters.
#include <gtest/gtest.h>

#include <cstring>

#include "host/win32/key_translation.h"
#include "host/win32/screen_text.h"
#include "host/win32/scroll_layout.h"

namespace zubrik::host::win32 {
namespace {

TEST(ScrollLayout, BarsAppearOnceMoreThanOneRowOrColumnIsMissing) {
  constexpr CellSize kCell{8, 16};
  constexpr int kBar = 16;  // width of a vertical bar and height of a horizontal one
  const struct {
    int width, height;
    bool vertical, horizontal;
    int rows, columns;
  } cases[] = {
      {640, 384, false, false, 24, 80},  // the full screen
      {640, 368, false, false, 24, 80},  // exactly one row short: no bar yet
      {640, 367, true, true, 21, 78},    // more than a row short: the vertical bar takes
                                         // two columns, so the horizontal one follows
      {632, 384, false, false, 24, 80},  // exactly one column short
      {631, 384, false, true, 24, 78},   // the horizontal bar leaves 23 rows: one short, no
                                         // vertical bar
      {400, 200, true, true, 11, 48},
      {8, 16, true, true, 1, 1},  // never less than one row and one column
  };
  for (const auto& c : cases) {
    const ScrollLayout layout = scroll_layout(c.width, c.height, kCell, kBar, kBar);
    EXPECT_EQ(layout.vertical_bar, c.vertical) << c.width << "x" << c.height;
    EXPECT_EQ(layout.horizontal_bar, c.horizontal) << c.width << "x" << c.height;
    EXPECT_EQ(layout.visible_rows, c.rows) << c.width << "x" << c.height;
    EXPECT_EQ(layout.visible_columns, c.columns) << c.width << "x" << c.height;
  }
}

TEST(ScrollLayout, TheOriginStaysWithinTheScreen) {
  EXPECT_EQ(clamp_origin(-1, 10, 24), 0);
  EXPECT_EQ(clamp_origin(5, 10, 24), 5);
  EXPECT_EQ(clamp_origin(20, 10, 24), 14);
  EXPECT_EQ(clamp_origin(3, 24, 24), 0);
}

ScreenImage screen_with(std::initializer_list<std::pair<int, std::string_view>> rows) {
  ScreenImage screen;
  screen.bytes.fill(' ');
  for (const auto& [row, text] : rows) {
    std::memcpy(&screen.bytes[row * ScreenImage::kColumns], text.data(), text.size());
  }
  return screen;
}

TEST(ScreenText, TakesNonBlankRowsWithoutTrailingBlanksEachWithCrLf) {
  EXPECT_EQ(screen_text(screen_with({})), "");
  EXPECT_EQ(screen_text(screen_with({{0, "  a  b  "}, {2, "c"}, {23, std::string(80, 'z')}})),
            "  a  b\r\nc\r\n" + std::string(80, 'z') + "\r\n");
  // "表" (0x95 0x5C): its trail byte is no blank, and nothing of it is cut.
  EXPECT_EQ(screen_text(screen_with({{5, "\x95\x5C "}})), "\x95\x5C\r\n");
}

TEST(KeyTranslation, TypedCharactersBecomeTheirCp932BytesLeadByteFirst) {
  const struct {
    wchar_t character;
    std::string codes;
  } cases[] = {
      {L'a', "a"},
      {L'\x03', "\x03"},        // Ctrl+C, the break key
      {L'\r', "\r"},            // Enter
      {L'\u30A2', "\x83\x41"},  // "ア"
      {L'\uFF71', "\xB1"},      // "ｱ", half-width: one byte
      {L'\u8868', "\x95\x5C"},  // "表", trail byte 0x5C
      {L'\u00E9', "?"},         // "é" has no CP932 form
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_codes_of_character(c.character), c.codes) << static_cast<int>(c.character);
  }
}

}  // namespace
}  // namespace zubrik::host::win32
