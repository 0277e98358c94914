// The Japanese Windows code page (CP932) as the program's texts need it: which bytes begin
// a double-byte character, and how long the character at a position is.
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

}  // namespace zubrik::core
