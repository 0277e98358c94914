// A short English meaning of each run-time error number, for a failure line when the
// message library gives no text, so that a number never stands alone.
#pragma once

#include <cstdint>
#include <string_view>

namespace zubrik::command_line {

// "file not found" for 63; "run-time error" for a number the table does not hold.
std::string_view built_in_meaning(std::uint16_t error_number);

}  // namespace zubrik::command_line
