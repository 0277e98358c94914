#include "host/win32/key_translation.h"

#include <windows.h>

#include <array>

#include "host/win32/code_page.h"

namespace zubrik::host::win32 {
namespace {

struct KeyRow {
  unsigned virtual_key;
  std::uint8_t code;
  std::uint8_t code_with_shift;
};

constexpr std::array<KeyRow, 12> kKeys{{
    {VK_DELETE, 4, 4},
    {VK_HOME, 11, 12},   // Shift+Home erases the entry
    {VK_CLEAR, 12, 12},  // keypad 5 without Num Lock
    {VK_INSERT, 18, 18},
    {VK_PRIOR, 19, 19},
    {VK_NEXT, 20, 20},
    {VK_END, 21, 21},
    {VK_RIGHT, 28, 28},
    {VK_LEFT, 29, 29},
    {VK_UP, 30, 30},
    {VK_DOWN, 31, 31},
    {VK_EXECUTE, 13, 13},
}};

}  // namespace

std::optional<std::uint8_t> key_code_of_key(unsigned virtual_key, bool shift_held) {
  for (const KeyRow& row : kKeys) {
    if (row.virtual_key == virtual_key) return shift_held ? row.code_with_shift : row.code;
  }
  return std::nullopt;
}

std::string key_codes_of_character(wchar_t character) {
  return cp932_from_wide_replacing(std::wstring_view(&character, 1));
}

}  // namespace zubrik::host::win32
