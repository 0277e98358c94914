// Texts of the program are CP932 bytes; Windows is talked to through its W functions,
// with explicit code page 932 conversions, so the program behaves the same whatever
// the system's ANSI code page is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zubrik::host::win32 {

inline constexpr unsigned kJapaneseCodePage = 932;

// Nothing when the bytes are not valid CP932 (a name must be taken exactly or not at all).
std::optional<std::wstring> wide_from_cp932(std::string_view bytes);

// For display: a byte sequence with no form becomes U+30FB (katakana middle dot) per byte.
std::wstring wide_from_cp932_shown(std::string_view bytes);

// Nothing when a character has no CP932 form.
std::optional<std::string> cp932_from_wide(std::wstring_view text);

// Each UTF-16 unit with no CP932 form becomes "?", as a typed character does.
std::string cp932_from_wide_replacing(std::wstring_view text);

// The command line's texts are UTF-8 between the host and the portable code (its
// "locale's character set" on Windows). Nothing when the units or bytes are not whole
// characters.
std::optional<std::string> utf8_from_wide(std::wstring_view text);
std::optional<std::wstring> wide_from_utf8(std::string_view text);

// A text in a code page (the console's output code page for redirected output); a
// character with no form there becomes the code page's default character.
std::string code_page_from_wide(unsigned code_page, std::wstring_view text);

}  // namespace zubrik::host::win32
