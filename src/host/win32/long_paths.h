// Names as the command line's own requests give them to the file system: full names,
// with the `\\?\` form once they are too long for the plain one, so that looking at a
// batch's names works at any length (the conversion's channels keep their own limit of
// 259 bytes, error 61).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zubrik::host::win32 {

// The name against the current directory, `\` as its separator; nothing when the system
// cannot make it full.
std::optional<std::wstring> full_path(std::wstring_view name);

// The full name, in the `\\?\` form (`\\?\UNC\` for a share) when it is longer than the
// plain form takes.
std::optional<std::wstring> file_system_path(std::wstring_view name);

// An argument given in the `\\?\` form as the plain name it stands for (`\\?\C:\a.txt`
// as `C:\a.txt`, `\\?\UNC\server\share\a.txt` as `\\server\share\a.txt`); any other as
// it is.
std::wstring without_long_form(std::wstring_view name);

}  // namespace zubrik::host::win32
