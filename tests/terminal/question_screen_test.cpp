// The questions as the operator meets them in a terminal: where the prompt and the cursor
// are, what the editing keys of a real keyboard do to the answer, and how a terminal
// smaller than the console still shows where one types.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/terminal_session.h"

namespace zubrik::terminal {
namespace {

using FirstQuestion = TerminalTest;

TEST_F(FirstQuestion, is_asked_on_the_top_row_with_the_cursor_after_it_and_the_program_as_title) {
  TerminalSession session;
  session.start();
  ASSERT_TRUE(session.wait_for_row(0, kBaseNamePrompt));
  ASSERT_TRUE(session.wait_for_cursor(kBaseNameAnswerColumn, 0));
  EXPECT_TRUE(session.cursor().shown);
  EXPECT_EQ(session.pane_value("#{pane_title}"), "zubrik01");
  EXPECT_EQ(session.pane_value("#{alternate_on}"), "1");

  // The prompt's columns as the terminal counts them agree with where the cursor is.
  EXPECT_EQ(row_cells(std::string(kBaseNamePrompt) + " ").size(),
            static_cast<std::size_t>(kBaseNameAnswerColumn));
  const std::vector<std::string> rows = session.screen();
  ASSERT_EQ(rows.size(), 24u);
  for (std::size_t row = 1; row < rows.size(); ++row) EXPECT_EQ(rows[row], "") << "row " << row;
}

/* ==== editing an answer ==== */

// One thing sent to the pane: literal text, or a tmux key name pressed `times` times.
struct Stroke {
  bool literal;
  std::string text;
  int times = 1;
};
Stroke text(std::string typed) { return {true, std::move(typed)}; }
Stroke key(std::string name, int times = 1) { return {false, std::move(name), times}; }

struct EditCase {
  std::string name;
  std::vector<Stroke> strokes;
  std::string answer;  // what the row shows after the prompt, and the base name taken
  int cursor_column;   // where the cursor stands after the last stroke
};

std::ostream& operator<<(std::ostream& out, const EditCase& edit) { return out << edit.name; }

class AnswerEditing : public TerminalTestWithCases<EditCase> {};

// The answer on the screen while it is edited, then the base name the run goes on with:
// the opening progress line names it, whether the file exists (the conversion runs) or
// not (the error report follows).
TEST_P(AnswerEditing, changes_the_answer_on_screen_and_the_name_opened) {
  const EditCase& edit = GetParam();
  TerminalSession session;
  session.put_sample();
  session.start();
  ASSERT_TRUE(session.wait_for_cursor(kBaseNameAnswerColumn, 0));
  for (const Stroke& stroke : edit.strokes) {
    if (stroke.literal) {
      session.type(stroke.text);
    } else {
      for (int press = 0; press < stroke.times; ++press) session.send_keys({stroke.text});
    }
  }
  const std::string answer_row = std::string(kBaseNamePrompt) + " " + edit.answer;
  ASSERT_TRUE(session.wait_for_row(0, answer_row));
  ASSERT_TRUE(session.wait_for_cursor(edit.cursor_column, 0));

  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for_row(1, kItemCountPrompt));
  session.type(kItemCount);
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for_row(2, opening_line(edit.answer)));
  EXPECT_EQ(session.screen()[0], answer_row);

  const bool converts = edit.answer == kBaseName;
  ASSERT_TRUE(session.wait_for_text(converts ? kClosingPrompt : kWaitLine));
  session.send_keys({"Enter"});
  EXPECT_EQ(session.wait_for_exit(), 0);
}

// Columns: the answer starts at column 31; a double-width character takes two.
// clang-format off
const EditCase kEditCases[] = {
    {"left_arrows_then_backspace_remove_a_letter",
     {text("L03_62Mx_47"), key("Left", 3), key("BSpace")}, "L03_62M_47", 38},
    {"home_then_delete_remove_the_first_letter",
     {text("xL03_62M_47"), key("Home"), key("DC")}, "L03_62M_47", 31},
    {"home_inserts_at_the_start_and_end_appends",
     {text("03_62M_47"), key("Home"), text("L"), key("End"), text("x")}, "L03_62M_47x", 42},
    {"insert_switches_to_overwrite_which_appends_at_the_end",
     {text("L03_62M_9"), key("Left"), key("IC"), text("47")}, "L03_62M_47", 41},
    {"insert_twice_inserts_again",
     {text("L03_62M_7"), key("Left"), key("IC"), key("IC"), text("4")}, "L03_62M_47", 40},
    {"ctrl_r_switches_like_insert",
     {text("L03_62M_99"), key("Home"), key("C-r"), text("L03_62M_47")}, "L03_62M_47", 41},
    {"ctrl_l_erases_the_whole_entry",
     {text("garbage"), key("Left"), key("C-l"), text("L03_62M_47")}, "L03_62M_47", 41},
    {"shift_home_erases_the_whole_entry",
     {text("garbage"), key("S-Home"), text("L03")}, "L03", 34},
    {"ctrl_e_erases_from_the_cursor_to_the_end",
     {text("L03_62M_47_old"), key("Left", 4), key("C-e")}, "L03_62M_47", 41},
    // C-k home, C-d delete, C-\ right, C-h backspace, C-u end, C-] left.
    {"control_letters_move_and_delete",
     {text("abcdef"), key("C-k"), key("C-d"), key("C-\\"), key("C-h"), key("C-u"), key("C-]"),
      text("X")}, "cdeXf", 35},
    {"cursor_keys_stop_at_both_ends_of_the_entry",
     {text("03_62M_4"), key("Left", 10), text("L"), key("Right", 10), text("7")}, "L03_62M_47", 41},
    {"tab_up_down_pages_function_keys_and_ctrl_a_change_nothing",
     {text("L03_"), key("Tab"), key("Up"), key("Down"), key("PPage"), key("NPage"), key("F1"),
      key("F12"), key("C-a"), text("62M_47")}, "L03_62M_47", 41},
    {"double_width_characters_move_and_delete_whole",
     {text("L03地図"), key("Left"), key("BSpace")}, "L03図", 34},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Keys, AnswerEditing, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                           return info.param.name;
                         });

/* ==== a terminal smaller than the console ==== */

using SmallTerminal = TerminalTest;

TEST_F(SmallTerminal, keeps_the_cursor_in_view_and_shows_whole_rows_when_made_large_again) {
  TerminalSession session;
  session.start(40, 10);
  ASSERT_TRUE(session.wait_for_cursor(kBaseNameAnswerColumn, 0));

  // The answer runs past column 40 of the console: the view follows the cursor.
  const std::string answer = "abcdefghijklmnopqrstuvwxyz0123";
  session.type(answer);
  ASSERT_TRUE(session.wait_until(
      [&] {
        const Cursor now = session.cursor();
        const std::vector<std::string> rows = session.screen();
        if (rows.empty() || now.column < 1) return false;
        const std::vector<std::string> cells = row_cells(rows[static_cast<std::size_t>(now.row)]);
        return static_cast<std::size_t>(now.column) <= cells.size() &&
               cells[static_cast<std::size_t>(now.column - 1)] == "3";
      },
      "the last typed character left of the cursor"));
  const Cursor typing = session.cursor();
  EXPECT_LT(typing.column, 40);
  EXPECT_LT(typing.row, 10);
  EXPECT_TRUE(typing.shown);

  session.resize(80, 24);
  ASSERT_TRUE(session.wait_for_row(0, std::string(kBaseNamePrompt) + " " + answer));
  ASSERT_TRUE(session.wait_for_cursor(kBaseNameAnswerColumn + static_cast<int>(answer.size()), 0));
  EXPECT_TRUE(session.cursor().shown);

  // The answer typed in the small terminal is the one taken.
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for_row(1, kItemCountPrompt));
}

// Made very narrow and then wider, the terminal shows all the new width holds around the
// cursor, not only the cells that were in view at the narrow width.
TEST_F(SmallTerminal, shows_all_it_can_again_after_being_made_narrow_and_wider) {
  TerminalSession session;
  session.start();
  ASSERT_TRUE(session.wait_for_cursor(kBaseNameAnswerColumn, 0));
  session.type(kBaseName);
  const int caret = kBaseNameAnswerColumn + static_cast<int>(kBaseName.size());
  ASSERT_TRUE(session.wait_for_cursor(caret, 0));

  session.resize(2, 24);
  ASSERT_TRUE(session.wait_for_cursor(1, 0));
  session.resize(31, 24);
  // Columns 11 to 41 of the console: the cut half of "：", then the prompt's end and
  // the answer, the cursor in the last column.
  ASSERT_TRUE(session.wait_for_row(0, " (例 L03_62M_47)  ? L03_62M_47"));
  ASSERT_TRUE(session.wait_for_cursor(30, 0));

  session.send_keys({"Enter"});
  session.resize(80, 24);
  ASSERT_TRUE(session.wait_for_row(0, std::string(kBaseNamePrompt) + " " + std::string(kBaseName)));
  ASSERT_TRUE(session.wait_for_row(1, kItemCountPrompt));
}

}  // namespace
}  // namespace zubrik::terminal
