// Reading the answer field from an answer line. Blanks are 0x20; a separator is a comma
// or a colon, and a line that holds more than one field is rejected, so the question is
// asked again.
//
//   text answer      leading and trailing blanks removed, or everything between double
//                    quotes; "C:\x" stops at the colon and is rejected
//   integer answer   "12", " -5 ", "1.5" (2, half-even), "1E3", "&H7FFF", "&O17";
//                    "abc", "1 2", a quote, or a value outside -32768..32767 rejected
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zubrik::console {

std::optional<std::string> read_text_answer(std::string_view line);

// Raises 6 for a radix answer above 32767: that one is not asked again.
std::optional<std::int16_t> read_integer_answer(std::string_view line);

}  // namespace zubrik::console
