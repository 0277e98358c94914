/*
 * Decides whether a path's last part would reach a Windows device. That part is cut at its colons,
 * and each piece is reduced to its bare name and compared with the device lists.
 */
#include "host/win32/device_names.h"

#include <array>

namespace zubrik::host::win32 {
namespace {

constexpr std::array<std::wstring_view, 4> kDevices{L"CON", L"PRN", L"AUX", L"NUL"};
constexpr std::array<std::wstring_view, 2> kNumberedDevices{L"COM", L"LPT"};  // with 1 to 9

// Folds ASCII letters only, which is enough because the device names are ASCII, and does not
// depend on the locale.
wchar_t upper(wchar_t c) {
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool same_letters(std::wstring_view text, std::wstring_view device) {
  if (text.size() != device.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (upper(text[i]) != device[i]) return false;
  }
  return true;
}

// What Windows compares of a name: the text before its first dot, without trailing blanks.
bool names_a_device(std::wstring_view piece) {
  // The extension goes first, so blanks before the dot become trailing: "nul .txt" is reduced to
  // "nul".
  piece = piece.substr(0, piece.find(L'.'));
  while (!piece.empty() && piece.back() == L' ') piece.remove_suffix(1);
  for (const std::wstring_view device : kDevices) {
    if (same_letters(piece, device)) return true;
  }
  // Exactly one digit from 1 to 9: COM0 and COM10 are ordinary names.
  if (piece.size() != 4 || piece[3] < L'1' || piece[3] > L'9') return false;
  for (const std::wstring_view device : kNumberedDevices) {
    if (same_letters(piece.substr(0, 3), device)) return true;
  }
  return false;
}

}  // namespace

bool is_device_name(std::wstring_view name) {
  const std::size_t separator = name.find_last_of(L"\\/");
  std::wstring_view last = separator == std::wstring_view::npos ? name : name.substr(separator + 1);
  for (;;) {
    const std::size_t colon = last.find(L':');
    if (names_a_device(last.substr(0, colon))) return true;
    if (colon == std::wstring_view::npos) return false;
    last.remove_prefix(colon + 1);
  }
}

}  // namespace zubrik::host::win32
