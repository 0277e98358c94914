/*
 * Fetches the text for an error number from a DLL that is loaded for that one call and released
 * again. The exported function fills a byte buffer, and the text is copied out of it before the
 * library goes. Each failure on the way gives the same empty result, so a caller cannot tell a
 * missing library from a number without a text.
 */
#include "host/win32/message_library.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "host/win32/code_page.h"

namespace zubrik::host::win32 {
namespace {

// int zubrik01_message_text(int error_number, char* buffer, int buffer_size): the text's
// length in bytes, 0 when there is none.
using LookupFunction = int (*)(int, char*, int);
constexpr const char* kLookupName = "zubrik01_message_text";

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Looks only at the first three characters: "C:\" passes, while "C:msg" and "\msg" fail because
// they depend on a current folder or drive.
bool Win32MessageLibrary::is_absolute(std::string_view folder) const {
  if (folder.size() >= 3 && is_letter(folder[0]) && folder[1] == ':' && is_separator(folder[2]))
    return true;
  return folder.size() >= 3 && is_separator(folder[0]) && is_separator(folder[1]) &&
         !is_separator(folder[2]);
}

std::optional<std::string> Win32MessageLibrary::text(std::string_view path,
                                                     std::uint16_t error_number,
                                                     std::size_t buffer_size) {
  if (!is_absolute(path)) return std::nullopt;
  const std::optional<std::wstring> file = wide_from_cp932(path);
  if (!file) return std::nullopt;
  // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR needs a full path, so is_absolute has to come first.
  const HMODULE library = LoadLibraryExW(
      file->c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) return std::nullopt;
  std::string text;
  if (const auto lookup = reinterpret_cast<LookupFunction>(
          reinterpret_cast<void*>(GetProcAddress(library, kLookupName)))) {
    std::vector<char> buffer(buffer_size, '\0');
    if (lookup(error_number, buffer.data(), static_cast<int>(buffer.size())) > 0) {
      // The returned length serves only as a sign that there is a text; the copy ends at the first
      // null, at the latest this one.
      buffer.back() = '\0';
      text.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }
  }
  FreeLibrary(library);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace zubrik::host::win32
