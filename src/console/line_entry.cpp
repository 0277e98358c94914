/*
 * Edits one line of input on the console, from the first key code to Enter. A key code either adds
 * to the entry or selects an action; most changes end in a redraw from the entry's start cell. The
 * entry is held as CP932 bytes, and its cursor is a byte index that must stand at the start of a
 * character or at the end. The start and end cells are remembered as screen positions, so they
 * have to be corrected for scrolling before they are used.
 */
#include "console/line_entry.h"

#include <array>

#include "core/cp932.h"
#include "core/error_numbers.h"
#include "core/key_codes.h"
#include "core/run_error.h"

namespace zubrik::console {

using core::character_length;
using core::code_of;
using core::Detail;
using core::KeyCode;
using core::kFirstCharacterCode;
using core::raise_run_error;

namespace {

// In `feed`, the actions that edit the entry or move its cursor go on to the redraw; the others
// return or throw first.
enum class Action : std::uint8_t {
  ignore,
  end_entry,
  delete_at_cursor,
  delete_before_cursor,
  move_left,
  move_right,
  move_home,
  move_end,
  erase_entry,
  erase_to_end,
  switch_insert_mode,
  break_at_once,
  break_after_entry,
};

// What each control code does; codes from kFirstCharacterCode on are typed into the entry.
constexpr std::array<Action, kFirstCharacterCode> kControlActions = [] {
  std::array<Action, kFirstCharacterCode> actions{};                    // everything else: ignored
  actions[code_of(KeyCode::ctrl_c)] = Action::break_at_once;            // Ctrl+C
  actions[code_of(KeyCode::delete_key)] = Action::delete_at_cursor;     // Delete, Ctrl+D
  actions[code_of(KeyCode::ctrl_e)] = Action::erase_to_end;             // Ctrl+E
  actions[code_of(KeyCode::backspace)] = Action::delete_before_cursor;  // Backspace, Ctrl+H
  actions[code_of(KeyCode::home)] = Action::move_home;                  // Home, Ctrl+K
  actions[code_of(KeyCode::clear)] = Action::erase_entry;               // Shift+Home, Clear, Ctrl+L
  actions[code_of(KeyCode::enter)] = Action::end_entry;                 // Enter
  actions[code_of(KeyCode::insert)] = Action::switch_insert_mode;       // Insert, Ctrl+R
  actions[code_of(KeyCode::end)] = Action::move_end;                    // End, Ctrl+U
  actions[code_of(KeyCode::ctrl_x)] = Action::break_after_entry;        // Ctrl+X
  actions[code_of(KeyCode::right)] = Action::move_right;                // Right, Ctrl+Backslash
  actions[code_of(KeyCode::left)] = Action::move_left;                  // Left, Ctrl+]
  return actions;
}();

}  // namespace

// The entry begins wherever the console cursor stands now, so the question must already have been
// written. The scroll count is taken with it as the base for later corrections.
LineEntry::LineEntry(TextConsole& console) : console_(console) {
  start_ = console_.screen().cursor();
  drawn_end_ = start_;
  rows_scrolled_ = console_.screen().rows_scrolled();
  console_.screen().show_caret(start_);
}

// Walks from the front, because in CP932 the second byte of a character can look like a character
// of its own. With a two-byte character followed by "a", index 3 gives 2 and index 2 gives 0.
// Index 0 gives 0, so moving left at the start stays there.
std::size_t LineEntry::character_start_before(std::size_t index) const {
  std::size_t start = 0;
  for (std::size_t next = 0; next < index; next += character_length(entry_, next)) start = next;
  return start;
}

LineEntry::Progress LineEntry::feed(std::uint8_t key_code) {
  if (pending_lead_byte_ >= 0) {
    // A lead byte is typed together with the next key code, whatever it is.
    const char character[2] = {static_cast<char>(pending_lead_byte_), static_cast<char>(key_code)};
    // Cleared first, so that the next key code is read on its own again, even when the character
    // is refused for length.
    pending_lead_byte_ = -1;
    type_character(std::string_view(character, 2));
    return Progress::more;
  }
  if (key_code >= kFirstCharacterCode) {
    if (is_lead_byte(key_code)) {
      pending_lead_byte_ = key_code;
    } else {
      const char character = static_cast<char>(key_code);
      type_character(std::string_view(&character, 1));
    }
    return Progress::more;
  }

  // The codes left here are below `kFirstCharacterCode`, which is also the table's size, so the
  // index is in range.
  switch (kControlActions[key_code]) {
    case Action::ignore: return Progress::more;
    case Action::end_entry:
      leave_entry();
      // Drops keys typed ahead after Enter, so they do not answer the next question.
      console_.flush_keys();
      return Progress::done;
    case Action::delete_at_cursor:
      if (cursor_ < entry_.size()) entry_.erase(cursor_, character_length(entry_, cursor_));
      break;
    case Action::delete_before_cursor:
      if (cursor_ > 0) {
        const std::size_t start = character_start_before(cursor_);
        entry_.erase(start, cursor_ - start);
        cursor_ = start;
      }
      break;
    case Action::move_left: cursor_ = character_start_before(cursor_); break;
    case Action::move_right:
      if (cursor_ < entry_.size()) cursor_ += character_length(entry_, cursor_);
      break;
    case Action::move_home: cursor_ = 0; break;
    case Action::move_end: cursor_ = entry_.size(); break;
    case Action::erase_entry:
      entry_.clear();
      cursor_ = 0;
      break;
    case Action::erase_to_end: entry_.erase(cursor_); break;
    // Neither the text nor the cursor has changed, so no redraw is needed.
    case Action::switch_insert_mode: insert_mode_ = !insert_mode_; return Progress::more;
    // Unlike the break after the entry, this one leaves the console cursor where it is and writes
    // no CR LF.
    case Action::break_at_once: console_.screen().hide_caret(); throw core::BreakRequested{};
    case Action::break_after_entry:
      // The line is ended before the error is raised, so that output written afterwards starts
      // below the entry.
      leave_entry();
      raise_run_error(core::errors::kBreakInEntry, Detail::entry_break);
  }
  show();
  return Progress::more;
}

void LineEntry::type_character(std::string_view character) {
  // At the end of the entry there is nothing to replace, and overtyping appends.
  const bool replaces = !insert_mode_ && cursor_ < entry_.size();
  const std::size_t replaced = replaces ? character_length(entry_, cursor_) : 0;
  // The limit counts bytes, less those about to be replaced: a full entry can still have a
  // character overtyped by one of the same length. A character that does not fit changes nothing
  // but sounds the beep.
  if (entry_.size() - replaced + character.size() > kLongestEntry) {
    console_.beep();
    return;
  }
  entry_.replace(cursor_, replaced, character);
  cursor_ += character.size();
  show();
}

// The screen may have scrolled under the entry: its cells moved up with it.
void LineEntry::follow_scrolling() {
  const std::uint64_t now = console_.screen().rows_scrolled();
  // Only the rows scrolled since the last correction count: after two more rows, a start in row 20
  // moves to row 18.
  const int rows = static_cast<int>(now - rows_scrolled_);
  start_.row -= rows;
  drawn_end_.row -= rows;
  rows_scrolled_ = now;
}

// Draws the entry from its start cell, blanks what a longer entry left behind, and puts
// the caret at the entry cursor.
void LineEntry::show() {
  TextScreen& screen = console_.screen();
  follow_scrolling();
  screen.move_cursor(start_);
  // The text is written in two parts, so that the screen's own cursor tells where the caret
  // belongs, wherever the line wraps.
  screen.write(std::string_view(entry_).substr(0, cursor_));
  CellPosition caret = screen.cursor();
  const std::uint64_t scrolled_before_rest = screen.rows_scrolled();
  screen.write(std::string_view(entry_).substr(cursor_));
  // Writing the rest may scroll the screen, which moves the caret's cell up as well.
  caret.row -= static_cast<int>(screen.rows_scrolled() - scrolled_before_rest);
  // Needed again before the comparison below, since the writes may have scrolled and `end` is a
  // position on the screen as it is now.
  follow_scrolling();

  const CellPosition end = screen.cursor();
  // Distance in cells from the new end to the old one. In the same row, an old end in column 12
  // and a new one in column 10 leave 2 cells to blank; it is zero or negative when the entry did
  // not get shorter.
  const int left_behind =
      (drawn_end_.row - end.row) * TextScreen::kColumns + (drawn_end_.column - end.column);
  if (left_behind > 0) screen.write(std::string(static_cast<std::size_t>(left_behind), ' '));
  // The blanks moved the screen's cursor on, so it is put back to the true end of the entry.
  screen.move_cursor(end);
  drawn_end_ = end;
  screen.show_caret(caret);
}

// The console cursor goes to the end of the entry, then CR LF.
void LineEntry::leave_entry() {
  // `drawn_end_` may be out of date if the screen scrolled since the last redraw.
  follow_scrolling();
  console_.screen().move_cursor(drawn_end_);
  console_.screen().hide_caret();
  console_.write("\r\n");
}

std::string take_line_entry(TextConsole& console) {
  LineEntry entry(console);
  // A break or a run-time error leaves this loop as an exception, and no bytes are returned then.
  while (entry.feed(console.next_key_code()) == LineEntry::Progress::more) {
  }
  return entry.bytes();
}

}  // namespace zubrik::console
