/*
 * Makes names full through the system, then adds or takes off the long-form prefix by comparing
 * the text's beginning.
 */
#include "host/win32/long_paths.h"

#include <windows.h>

namespace zubrik::host::win32 {
namespace {

constexpr std::wstring_view kLongForm = L"\\\\?\\";
constexpr std::wstring_view kLongShare = L"\\\\?\\UNC\\";
constexpr std::wstring_view kShare = L"\\\\";
// The plain form's limit, less room for a name the caller puts beside it (a temporary
// name, an output's ending).
constexpr std::size_t kPlainLimit = MAX_PATH - 40;

}  // namespace

std::optional<std::wstring> full_path(std::wstring_view name) {
  const std::wstring given(name);
  // Without a buffer the call returns the room needed, terminator included; the second returns the
  // length without it. A second result of `size` or more means the name no longer fits.
  const DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return std::nullopt;
  full.resize(length);
  return full;
}

std::optional<std::wstring> file_system_path(std::wstring_view name) {
  std::optional<std::wstring> full = full_path(name);
  // The limit is 260 - 40 = 220 characters; a name already prefixed is not prefixed again.
  if (!full || full->size() < kPlainLimit || full->starts_with(kLongForm)) return full;
  if (full->starts_with(kShare)) return std::wstring(kLongShare) + full->substr(kShare.size());
  return std::wstring(kLongForm) + *full;
}

std::wstring without_long_form(std::wstring_view name) {
  // Tested first because kLongShare itself begins with kLongForm: the other order would leave
  // `UNC\server\share`.
  if (name.starts_with(kLongShare))
    return std::wstring(kShare) + std::wstring(name.substr(kLongShare.size()));
  if (name.starts_with(kLongForm)) return std::wstring(name.substr(kLongForm.size()));
  return std::wstring(name);
}

}  // namespace zubrik::host::win32
