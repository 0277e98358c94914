// Questions: the prompt and "? ", one line entry, the answer field read from it; a
// rejected answer brings "もう一度入力してください" and the same question again, as often
// as it takes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/text_console.h"

namespace zubrik::console {

std::string ask_text(TextConsole& console, std::string_view prompt);

// Raises 6 for a radix answer above 32767.
std::int16_t ask_integer(TextConsole& console, std::string_view prompt);

}  // namespace zubrik::console
