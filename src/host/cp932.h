// The properties of the Japanese Windows code page that the host layer and the paths of
// the portable code need.
#pragma once

#include <cstdint>
#include <string_view>

namespace zubrik::host {

// Lead bytes of double-byte characters; the trail byte can never be taken for a line
// end, a NUL, 0x1A, a colon, "?", "*", a quote or a blank.
inline bool is_lead_byte(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The offset of the last single-byte character of `text` that is one of `bytes`, or npos.
// The text is walked a character at a time, so a trail byte of the same value (0x5C, the
// backslash, is one) belongs to its double-byte character and is never found.
inline std::size_t find_last_single_byte(std::string_view text, std::string_view bytes) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_lead_byte(static_cast<std::uint8_t>(text[i])) && i + 1 < text.size()) {
      ++i;
    } else if (bytes.find(text[i]) != std::string_view::npos) {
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

}  // namespace zubrik::host
