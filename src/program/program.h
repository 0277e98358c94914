// The console program's start: the console window, the conversion run on it through the
// run driver (run_driver.h), whose run end closes the window and every channel, and the
// exit code 0 whichever way the run ended.
#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace zubrik::program {

// The part of the program's path after the last path separator, up to its last ".":
// the window's title ("Zubrik01" for Zubrik01.exe).
std::string program_file_name(std::string_view path);

// Runs the conversion once on the console and returns the exit code, always 0.
int program_start(host::Host& host);

}  // namespace zubrik::program
