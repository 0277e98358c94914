// Bytes as a fuzz target's failure message shows them: printable ASCII as it is, every
// other byte (and the backslash) as \xNN, so a reproducer can be read and typed again.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zubrik::fuzz {

inline std::string shown(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

}  // namespace zubrik::fuzz
