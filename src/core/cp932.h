// The one property of the Japanese Windows code page that the host layer needs.
#pragma once

#include <cstdint>

namespace zubrik::core {

// Lead bytes of double-byte characters; the trail byte can never be taken for a line
// end, a NUL, 0x1A, a colon, "?", "*", a quote or a blank.
inline bool is_lead_byte(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace zubrik::core
