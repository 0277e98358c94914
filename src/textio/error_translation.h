// The error translation table: a refused file-system request's system error code (the
// Windows numbering; other hosts map their own codes onto the row of the same meaning)
// becomes a run-time error number. Codes not in the table become error 27.
#pragma once

#include <cstdint>

namespace zubrik::textio {

std::uint16_t translate_system_error(std::uint32_t system_code);

}  // namespace zubrik::textio
