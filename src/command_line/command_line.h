// The command-line front end: `zubrik01 [OPTIONS] FILE.txt...`, with no console window.
// Each FILE is converted by the console's conversion run (file_conversion.h); each file
// that fails gets one line on standard error. Exit status 0 when every file was
// converted, 1 when any failed, 2 for a usage error (with a pointer to --help).
#pragma once

#include <string_view>
#include <vector>

#include "command_line/file_conversion.h"

namespace zubrik::command_line {

inline constexpr int kAllConverted = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kUsageError = 2;

// `program` is the name the program was started by; `arguments` come after it.
int command_line_start(std::string_view program, const std::vector<std::string_view>& arguments,
                       CommandLineHost& host);

}  // namespace zubrik::command_line
