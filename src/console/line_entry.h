// The line entry: the answer to a question, typed after its prompt. Characters are
// shown as they are typed; Enter ends the entry. A character is one byte, or two when the
// first is a lead byte of a double-byte character (0x81-0x9F, 0xE0-0xFC), and the entry
// holds at most 255 bytes: a character that would pass that is refused with a beep.
#pragma once

#include <cstdint>
#include <string>

#include "console/text_console.h"

namespace zubrik::console {

inline constexpr std::size_t kLongestEntry = 255;

inline bool is_lead_byte(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

class LineEntry {
 public:
  enum class Progress : std::uint8_t { more, done };

  explicit LineEntry(TextConsole& console) : console_(console) {}

  Progress feed(std::uint8_t key_code);
  const std::string& bytes() const { return entry_; }

 private:
  void type_character(std::string_view character);

  TextConsole& console_;
  std::string entry_;
  int pending_lead_byte_ = -1;
};

// Takes a whole entry: key codes until Enter, then CR LF on the console.
std::string take_line_entry(TextConsole& console);

}  // namespace zubrik::console
