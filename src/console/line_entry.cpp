#include "console/line_entry.h"

namespace zubrik::console {

namespace {
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kFirstCharacter = 32;
}  // namespace

LineEntry::Progress LineEntry::feed(std::uint8_t key_code) {
  if (pending_lead_byte_ >= 0) {
    const char character[2] = {static_cast<char>(pending_lead_byte_), static_cast<char>(key_code)};
    pending_lead_byte_ = -1;
    type_character(std::string_view(character, 2));
    return Progress::more;
  }
  if (key_code == kEnter) return Progress::done;
  if (key_code < kFirstCharacter) return Progress::more;  // control codes: no editing here
  if (is_lead_byte(key_code)) {
    pending_lead_byte_ = key_code;
    return Progress::more;
  }
  const char character = static_cast<char>(key_code);
  type_character(std::string_view(&character, 1));
  return Progress::more;
}

void LineEntry::type_character(std::string_view character) {
  if (entry_.size() + character.size() > kLongestEntry) {
    console_.beep();
    return;
  }
  entry_.append(character);
  console_.write(character);
}

std::string take_line_entry(TextConsole& console) {
  LineEntry entry(console);
  while (entry.feed(console.next_key_code()) == LineEntry::Progress::more) {
  }
  console.write("\r\n");
  return entry.bytes();
}

}  // namespace zubrik::console
