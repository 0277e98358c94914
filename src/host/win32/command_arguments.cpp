#include "host/win32/command_arguments.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>

#include "host/win32/code_page.h"
#include "host/win32/long_paths.h"

namespace zubrik::host::win32 {
namespace {

std::wstring upper_case(std::wstring_view text) {
  std::wstring upper(text);
  if (!upper.empty()) CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}

bool has_wildcard(std::wstring_view text) {
  return text.find_first_of(L"*?") != std::wstring_view::npos;
}

// The names in `folder` (as typed, with its closing separator; empty for the current
// one) that match `pattern`, folders left out, sorted as the file system compares names.
std::vector<std::wstring> names_matching(const std::wstring& folder, std::wstring_view pattern) {
  std::vector<std::wstring> found;
  const std::optional<std::wstring> listed =
      file_system_path(folder.empty() ? std::wstring(L".\\*") : folder + L"*");
  if (!listed) return found;
  WIN32_FIND_DATAW entry{};
  const HANDLE search =
      FindFirstFileExW(listed->c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    // Matched here, on the long name only: the system's own matching also tries each
    // name's short form, where `*.txt` finds `a.txt1`.
    if (matches_pattern(pattern, entry.cFileName)) found.emplace_back(entry.cFileName);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(found.begin(), found.end(), [](const std::wstring& a, const std::wstring& b) {
    const std::wstring upper_a = upper_case(a), upper_b = upper_case(b);
    return upper_a != upper_b ? upper_a < upper_b : a < b;
  });
  return found;
}

std::string utf8_shown(std::wstring_view text) {
  if (const std::optional<std::string> utf8 = utf8_from_wide(text)) return *utf8;
  // A lone surrogate has no UTF-8 form: it becomes U+FFFD, which no CP932 name holds,
  // so the file is refused for its name.
  std::wstring shown(text);
  for (wchar_t& unit : shown)
    if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
  return utf8_from_wide(shown).value_or("?");
}

}  // namespace

std::vector<std::wstring> typed_arguments() {
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> arguments;
  if (split == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(split[i]);
  LocalFree(split);
  return arguments;
}

bool matches_pattern(std::wstring_view pattern, std::wstring_view name) {
  const std::wstring upper_pattern = upper_case(pattern), upper_name = upper_case(name);
  // The last `*` seen and where the name stood then: on a mismatch that `*` takes one
  // character more.
  std::size_t p = 0, n = 0, star = std::wstring::npos, star_name = 0;
  while (n < upper_name.size()) {
    if (p < upper_pattern.size() &&
        (upper_pattern[p] == L'?' || upper_pattern[p] == upper_name[n])) {
      ++p;
      ++n;
    } else if (p < upper_pattern.size() && upper_pattern[p] == L'*') {
      star = p++;
      star_name = n;
    } else if (star != std::wstring::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < upper_pattern.size() && upper_pattern[p] == L'*') ++p;
  return p == upper_pattern.size();
}

std::vector<std::string> command_line_arguments(const std::vector<std::wstring>& typed) {
  std::vector<std::string> arguments;
  bool options_ended = false;
  for (const std::wstring& argument : typed) {
    const bool option = !options_ended && argument.starts_with(L"-");
    if (!options_ended && argument == L"--") options_ended = true;
    if (option) {
      arguments.push_back(utf8_shown(argument));
      continue;
    }
    const std::wstring name = without_long_form(argument);
    const std::size_t separator = name.find_last_of(L"\\/:");
    const std::size_t part = separator == std::wstring::npos ? 0 : separator + 1;
    const bool long_form = name.size() != argument.size();
    if (long_form || !has_wildcard(name.substr(part))) {
      arguments.push_back(utf8_shown(name));
      continue;
    }
    const std::wstring folder = name.substr(0, part);
    const std::vector<std::wstring> found =
        names_matching(folder, std::wstring_view(name).substr(part));
    if (found.empty()) arguments.push_back(utf8_shown(name));
    for (const std::wstring& file : found) arguments.push_back(utf8_shown(folder + file));
  }
  return arguments;
}

}  // namespace zubrik::host::win32
