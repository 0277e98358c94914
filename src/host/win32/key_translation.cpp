/*
 * Translates keys by two routes: keys without a character through a table, typed characters
 * through CP932.
 */
#include "host/win32/key_translation.h"

#include <windows.h>

#include <array>

#include "core/key_codes.h"
#include "host/win32/code_page.h"

namespace zubrik::host::win32 {
namespace {

using core::KeyCode;

struct KeyRow {
  unsigned virtual_key;
  KeyCode key;
  KeyCode key_with_shift;
};

// Only keys that produce no WM_CHAR belong here; adding Backspace, say, would deliver it twice.
// The third column applies while Shift is held and differs only for Home.
constexpr std::array<KeyRow, 12> kKeys{{
    {VK_DELETE, KeyCode::delete_key, KeyCode::delete_key},
    {VK_HOME, KeyCode::home, KeyCode::clear},    // Shift+Home erases the entry
    {VK_CLEAR, KeyCode::clear, KeyCode::clear},  // keypad 5 without Num Lock
    {VK_INSERT, KeyCode::insert, KeyCode::insert},
    {VK_PRIOR, KeyCode::page_up, KeyCode::page_up},
    {VK_NEXT, KeyCode::page_down, KeyCode::page_down},
    {VK_END, KeyCode::end, KeyCode::end},
    {VK_RIGHT, KeyCode::right, KeyCode::right},
    {VK_LEFT, KeyCode::left, KeyCode::left},
    {VK_UP, KeyCode::up, KeyCode::up},
    {VK_DOWN, KeyCode::down, KeyCode::down},
    {VK_EXECUTE, KeyCode::enter, KeyCode::enter},
}};

}  // namespace

std::optional<std::uint8_t> key_code_of_key(unsigned virtual_key, bool shift_held) {
  for (const KeyRow& row : kKeys) {
    if (row.virtual_key == virtual_key)
      return core::code_of(shift_held ? row.key_with_shift : row.key);
  }
  // Not an error: character keys end here too, and their code comes with WM_CHAR.
  return std::nullopt;
}

std::string key_codes_of_character(wchar_t character) {
  // A surrogate pair arrives as two units in separate calls, so it gives "?" twice.
  return cp932_from_wide_replacing(std::wstring_view(&character, 1));
}

}  // namespace zubrik::host::win32
