// The line entry: the answer to a question, typed after its prompt with a small line
// editor, shown on the text screen as it is edited.
//
// A character is one byte, or two when the first is a lead byte; cursor moves and
// deletions always take a whole character. The entry holds at most 255 bytes: a
// character that would pass that is refused with a beep. Insert mode is on at the start.
// Enter ends the entry: the console cursor goes to the entry's end, CR LF follows, and
// keys typed ahead are thrown away. Ctrl+C and Ctrl+X break.
#pragma once

#include <cstdint>
#include <string>

#include "console/text_console.h"

namespace zubrik::console {

inline constexpr std::size_t kLongestEntry = 255;

class LineEntry {
 public:
  enum class Progress : std::uint8_t { more, done };

  // The entry begins at the console cursor.
  explicit LineEntry(TextConsole& console);

  // Acts on one key code. Throws BreakRequested for Ctrl+C; for Ctrl+X moves to the
  // entry's end, writes CR LF and raises 98.
  Progress feed(std::uint8_t key_code);

  const std::string& bytes() const { return entry_; }
  std::size_t cursor() const { return cursor_; }
  bool insert_mode() const { return insert_mode_; }

 private:
  std::size_t character_start_before(std::size_t index) const;
  void type_character(std::string_view character);
  void follow_scrolling();
  void show();
  void leave_entry();

  TextConsole& console_;
  std::string entry_;
  std::size_t cursor_ = 0;
  bool insert_mode_ = true;
  int pending_lead_byte_ = -1;
  CellPosition start_;               // the cell right after the prompt and "? "
  CellPosition drawn_end_;           // where the entry last drawn ended
  std::uint64_t rows_scrolled_ = 0;  // the screen's count when the positions were taken
};

// Takes a whole entry: key codes until Enter. Throws WindowClosed and BreakRequested,
// raises 98 for Ctrl+X.
std::string take_line_entry(TextConsole& console);

}  // namespace zubrik::console
