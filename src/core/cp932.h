// The Japanese Windows code page (CP932) as the program's texts need it: which bytes begin
// a double-byte character, how long the character at a position is, and finding a
// single-byte character (a path separator) without taking a trail byte for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zubrik::core {

// Lead bytes of double-byte characters; the trail byte can never be taken for a line
// end, a NUL, 0x1A, a colon, "?", "*", a quote or a blank.
inline bool is_lead_byte(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The length in bytes of the character at `index` of `text` (index < text.size()): 2 for a
// lead byte with a byte behind it, 1 otherwise; a lead byte at the end stands alone.
inline std::size_t character_length(std::string_view text, std::size_t index) {
  return is_lead_byte(static_cast<std::uint8_t>(text[index])) && index + 1 < text.size() ? 2 : 1;
}

// The offset of the last single-byte character of `text` that is one of `bytes`, or npos.
// The text is walked a character at a time, so a trail byte of the same value (0x5C, the
// backslash, is one) belongs to its double-byte character and is never found.
inline std::size_t find_last_single_byte(std::string_view text, std::string_view bytes) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); i += character_length(text, i)) {
    if (character_length(text, i) == 1 && bytes.find(text[i]) != std::string_view::npos) {
      found = i;
    }
  }
  return found;
}

// Whether the last character of `text` is the single byte `byte`.
inline bool ends_with_single_byte(std::string_view text, char byte) {
  return !text.empty() &&
         find_last_single_byte(text, std::string_view(&byte, 1)) == text.size() - 1;
}

}  // namespace zubrik::core
