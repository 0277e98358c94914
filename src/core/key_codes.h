// The console's key codes: the one-byte codes a window delivers to the key queue. A typed
// character arrives as its CP932 bytes, lead byte first, each from 32 up; the codes below
// 32 are control codes, and these are the keys that have one. Every host's translation
// table and the line entry speak this vocabulary.
#pragma once

#include <cstdint>

namespace zubrik::core {

enum class KeyCode : std::uint8_t {
  ctrl_c = 3,  // the break key
  delete_key = 4,
  ctrl_e = 5,  // erases to the end of the entry
  backspace = 8,
  home = 11,
  clear = 12,  // Shift+Home, and the keypad's Clear: erases the entry
  enter = 13,
  insert = 18,
  page_up = 19,
  page_down = 20,
  end = 21,
  ctrl_x = 24,  // a break once the entry is left
  escape = 27,
  right = 28,
  left = 29,
  up = 30,
  down = 31,
};

// Codes from here on are bytes of typed characters.
inline constexpr std::uint8_t kFirstCharacterCode = 32;

constexpr std::uint8_t code_of(KeyCode key) { return static_cast<std::uint8_t>(key); }

}  // namespace zubrik::core
