/*
 * Throws run-time errors as RunError values, clearing floating-point flags first so that none
 * stays pending while the error is handled.
 */
#include "core/run_error.h"

#include <cfenv>

namespace zubrik::core {

void raise_run_error(std::uint16_t number, Detail detail) {
  std::feclearexcept(FE_ALL_EXCEPT);
  throw RunError{number, detail, std::nullopt};
}

void raise_system_error(std::uint16_t number, Detail detail, std::int32_t system_code) {
  std::feclearexcept(FE_ALL_EXCEPT);
  throw RunError{number, detail, system_code};
}

void raise_run_error(const RunError& error) {
  std::feclearexcept(FE_ALL_EXCEPT);
  // Throws a copy that keeps the error's own step, which reports prefer to the current one.
  throw error;
}

}  // namespace zubrik::core
