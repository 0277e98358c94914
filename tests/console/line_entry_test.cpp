// The line entry's keys, insert and overwrite mode, double-byte characters as units, the
// 255-byte limit, and the entry as the screen shows it.
#include "console/line_entry.h"

#include <string>

#include <gtest/gtest.h>

#include "core/run_error.h"
#include "support/run_errors.h"
#include "support/script_window.h"

namespace zubrik::console {
namespace {

using core::BreakRequested;
using core::RunError;
using core::WindowClosed;
using testing::ScriptWindow;

// Key codes by their keys.
constexpr char kDelete = 4, kCtrlE = 5, kBackspace = 8, kHome = 11, kClear = 12, kEnter = 13,
               kInsert = 18, kEnd = 21, kRight = 28, kLeft = 29;
const std::string kKa = "\x83J";  // a double-byte character
const std::string kKi = "\x83L";

struct EntryCase {
  const char* name;
  std::string keys;  // without the closing Enter
  std::string entry;
};

TEST(LineEntry, EditingKeys) {
  const EntryCase cases[] = {
      {"typing", "abc", "abc"},
      {"Left and insert", std::string("abc") + kLeft + kLeft + "X", "aXbc"},
      {"Home", std::string("abc") + kHome + "X", "Xabc"},
      {"End", std::string("abc") + kHome + kEnd + "X", "abcX"},
      {"Right", std::string("abc") + kHome + kRight + "X", "aXbc"},
      {"Left stops at the start", std::string("ab") + kLeft + kLeft + kLeft + "X", "Xab"},
      {"Right stops at the end", std::string("ab") + kRight + "X", "abX"},
      {"Backspace", std::string("abc") + kLeft + kBackspace, "ac"},
      {"Backspace at the start", std::string("ab") + kHome + kBackspace, "ab"},
      {"Delete", std::string("abc") + kHome + kDelete, "bc"},
      {"Delete at the end", std::string("ab") + kDelete, "ab"},
      {"Clear erases all", std::string("abc") + kClear + "x", "x"},
      {"Ctrl+E erases to the end", std::string("abcd") + kLeft + kLeft + kCtrlE, "ab"},
      {"overwrite", std::string("abc") + kHome + kInsert + "XY", "XYc"},
      {"overwrite at the end appends", std::string("ab") + kInsert + "cd", "abcd"},
      {"Insert switches back", std::string("abc") + kHome + kInsert + "X" + kInsert + "Y", "XYbc"},
      {"Left over a double-byte character", "a" + kKa + "b" + kLeft + kLeft + "X",
       "aX" + kKa + "b"},
      {"Right over a double-byte character", "a" + kKa + "b" + kHome + kRight + kRight + "X",
       "a" + kKa + "Xb"},
      {"Backspace takes it whole", "a" + kKa + kBackspace, "a"},
      {"Delete takes it whole", "a" + kKa + "b" + kHome + kRight + kDelete, "ab"},
      {"a single byte overwrites it", kKa + "b" + kHome + kInsert + "x", "xb"},
      {"it overwrites a single byte", "ab" + std::string(1, kHome) + kInsert + kKi, kKi + "b"},
      {"ignored codes",
       std::string("a") + '\x01' + '\x02' + '\x06' + '\x07' + '\x09' + '\x0A' + '\x0E' + '\x0F' +
           '\x10' + '\x11' + '\x13' + '\x14' + '\x16' + '\x17' + '\x19' + '\x1A' + '\x1B' + '\x1E' +
           '\x1F' + "b",
       "ab"},
  };
  for (const EntryCase& c : cases) {
    ScriptWindow window(c.keys + kEnter);
    TextConsole console(window);
    console.write("? ");
    EXPECT_EQ(take_line_entry(console), c.entry) << c.name;
    // The screen shows what the entry holds, nothing left behind, and the cursor is on
    // the next row.
    EXPECT_EQ(window.screen_row(0), "? " + c.entry) << c.name;
    EXPECT_EQ(console.screen().cursor(), (CellPosition{1, 0})) << c.name;
  }
}

TEST(LineEntry, HoldsAtMost255Bytes) {
  ScriptWindow window(std::string(254, 'a') + kKa + "b" + "c" + kEnter);
  TextConsole console(window);
  EXPECT_EQ(take_line_entry(console),
            std::string(254, 'a') + "b");  // the two-byte character refused whole
  EXPECT_EQ(window.beeps, 2);

  ScriptWindow overwriting(std::string(255, 'a') + kHome + kInsert + kKa + "x" + kEnter);
  TextConsole overwriting_console(overwriting);
  EXPECT_EQ(take_line_entry(overwriting_console), "x" + std::string(254, 'a'));
  EXPECT_EQ(overwriting.beeps, 1);
}

TEST(LineEntry, FollowsTheScreenWhenItScrolls) {
  ScriptWindow window(std::string(100, 'x') + std::string(30, kBackspace) + kEnter);
  TextConsole console(window);
  for (int row = 0; row < 23; ++row) console.write("\r\n");
  console.write("? ");  // row 23: the entry pushes the screen up
  EXPECT_EQ(take_line_entry(console), std::string(70, 'x'));
  EXPECT_EQ(window.screen_row(22), "? " + std::string(70, 'x'));
  EXPECT_EQ(window.screen_row(23), "");
  EXPECT_EQ(console.screen().cursor(), (CellPosition{23, 0}));
}

TEST(LineEntry, CaretAtTheEntryCursorWhileEditing) {
  ScriptWindow window(std::string("abc") + kLeft);
  TextConsole console(window);
  console.write("? ");
  LineEntry entry(console);
  EXPECT_TRUE(window.screen->caret_shown);
  for (const char key : std::string("abc") + kLeft) entry.feed(static_cast<std::uint8_t>(key));
  EXPECT_EQ(window.screen->caret_column, 4);
  EXPECT_EQ(entry.feed(kEnter), LineEntry::Progress::done);
  EXPECT_FALSE(window.screen->caret_shown);
}

TEST(LineEntry, CtrlCAndCtrlXBreak) {
  ScriptWindow window(std::string("ab") + '\x03');
  TextConsole console(window);
  EXPECT_THROW(take_line_entry(console), BreakRequested);

  // Ctrl+X goes to the end of the entry and ends the line before it breaks.
  ScriptWindow x_window(std::string("abc") + kHome + '\x18');
  TextConsole x_console(x_window);
  x_console.write("? ");
  EXPECT_EQ(testing::error_of([&] { take_line_entry(x_console); }), 98);
  EXPECT_EQ(x_window.screen_row(0), "? abc");
  EXPECT_EQ(x_console.screen().cursor(), (CellPosition{1, 0}));
}

TEST(LineEntry, KeysTypedBeforeTheQuestionAreTakenAndTheRestThrownAway) {
  ScriptWindow window("9\r");
  window.type_ahead("12\r34\r");
  TextConsole console(window);
  console.step_end();  // a message check: the keys reach the key queue
  EXPECT_EQ(take_line_entry(console), "12");
  EXPECT_EQ(window.waits, 0);
  EXPECT_EQ(take_line_entry(console), "9");  // "34" went with the end of the first entry
}

TEST(KeyQueue, AFullQueueDropsTheKeyWithABeep) {
  ScriptWindow window;
  window.type_ahead(std::string(300, 'k'));
  TextConsole console(window);
  console.step_end();
  EXPECT_EQ(window.beeps, 45);  // 255 keys wait at most
}

// A double-byte character goes into the key queue whole or not at all: a lead byte whose
// trail byte found the queue full would pair with the next key, an Enter included.
TEST(KeyQueue, ADoubleByteCharacterThatFindsTheQueueFullIsDroppedWhole) {
  struct Case {
    const char* name;
    std::string ahead;  // typed while the run computes
    std::string entry;
    int beeps;
  };
  const std::string ignored_keys(254, '\x01');  // Ctrl+A: ignored by the entry
  const Case cases[] = {
      {"the trail byte finds it full", ignored_keys + kKa, "", 1},
      {"the lead byte finds it full", ignored_keys + "x" + kKa, "x", 1},
      {"room for both", std::string(253, '\x01') + kKa, kKa, 0},
  };
  for (const Case& c : cases) {
    ScriptWindow window("\r");
    window.type_ahead(c.ahead);
    TextConsole console(window);
    console.step_end();
    std::string entry;
    try {
      entry = take_line_entry(console);
    } catch (const WindowClosed&) {
      entry = "(no Enter reached the entry)";
    }
    EXPECT_EQ(entry, c.entry) << c.name;
    EXPECT_EQ(window.beeps, c.beeps) << c.name;
  }
}

}  // namespace
}  // namespace zubrik::console
