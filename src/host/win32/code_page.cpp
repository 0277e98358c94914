#include "host/win32/code_page.h"

#include <windows.h>

#include "core/cp932.h"

namespace zubrik::host::win32 {

std::optional<std::wstring> wide_from_cp932(std::string_view bytes) {
  // Windows reports failure for a size of 0, so empty text is answered here and stays distinct
  // from invalid text.
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int length =
      MultiByteToWideChar(kJapaneseCodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(kJapaneseCodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(),
                      length);
  return wide;
}

std::wstring wide_from_cp932_shown(std::string_view bytes) {
  constexpr wchar_t kNoForm = 0x30FB;
  std::wstring shown;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t width = core::character_length(bytes, i);
    const std::optional<std::wstring> character = wide_from_cp932(bytes.substr(i, width));
    if (character && character->size() == 1) {
      shown += *character;
    } else {
      // One mark per byte keeps the byte count visible: a failed sequence of width 2 adds two
      // marks.
      shown.append(width, kNoForm);
    }
    i += width;
  }
  return shown;
}

std::optional<std::string> cp932_from_wide(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  BOOL lossy = FALSE;
  // Without WC_NO_BEST_FIT_CHARS Windows would swap in lookalike characters without setting lossy.
  const int length = WideCharToMultiByte(kJapaneseCodePage, WC_NO_BEST_FIT_CHARS, text.data(), size,
                                         nullptr, 0, nullptr, &lossy);
  if (length <= 0 || lossy) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(kJapaneseCodePage, WC_NO_BEST_FIT_CHARS, text.data(), size, bytes.data(),
                      length, nullptr, &lossy);
  return bytes;
}

std::string cp932_from_wide_replacing(std::wstring_view text) {
  std::string bytes;
  for (const wchar_t& unit : text)
    bytes += cp932_from_wide(std::wstring_view(&unit, 1)).value_or("?");
  return bytes;
}

std::optional<std::string> utf8_from_wide(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr,
                          nullptr);
  if (length <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, bytes.data(), length,
                      nullptr, nullptr);
  return bytes;
}

std::optional<std::wstring> wide_from_utf8(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return wide;
}

std::string code_page_from_wide(unsigned code_page, std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string(text.size(), '?');
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace zubrik::host::win32
