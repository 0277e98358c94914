// The console program's arguments as typed: read as UTF-16 (GetCommandLineW, split by
// CommandLineToArgvW's rules), so that every character of a name reaches the program.
// For the command line each is handed on in UTF-8, with what a POSIX shell would have
// done before: a FILE with `*` or `?` in its last part is expanded by the program itself
// (cmd and PowerShell pass `data\*.txt` as it is), in any letter case, the names found
// sorted and each given with the folder part as typed; a pattern that finds nothing stays
// as it is (the conversion then refuses its name). A FILE in the `\\?\` form is given as
// the plain name it stands for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zubrik::host::win32 {

// The arguments after the program's own name.
std::vector<std::wstring> typed_arguments();

// The command line's arguments, expanded, in UTF-8.
std::vector<std::string> command_line_arguments(const std::vector<std::wstring>& typed);

// Whether `name` matches `pattern` (`*` any run of characters, `?` any one), letter case
// ignored.
bool matches_pattern(std::wstring_view pattern, std::wstring_view name);

}  // namespace zubrik::host::win32
