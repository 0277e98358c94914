// The program start and the one run end. Whichever way the conversion finishes (its end
// step, a run-time error report, the window closed), it finishes through the run end:
// the console window is closed, every channel is closed in ascending order (each output
// file then gets its 0x1A byte), and the exit code 0 is returned.
#pragma once

#include <string>
#include <string_view>

#include "conversion/conversion_run.h"
#include "host/host.h"

namespace zubrik::program {

using ConversionEntry = void (*)(conversion::RunContext& context);

// The part of the program's path after the last path separator, up to its last ".":
// the window's title ("Zubrik01" for Zubrik01.exe).
std::string program_file_name(std::string_view path);

// Runs the conversion once and returns the exit code, always 0.
int program_start(host::Host& host, ConversionEntry conversion);

}  // namespace zubrik::program
