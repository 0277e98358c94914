// Catching the run-time error an operation raises.
#pragma once

#include <optional>

#include "core/run_error.h"

namespace zubrik::testing {

inline std::optional<core::RunError> raised(auto&& operation) {
  try {
    operation();
  } catch (const core::RunError& error) {
    return error;
  }
  return std::nullopt;
}

// The number of the error the operation raises; 0 when it raises none.
inline int error_of(auto&& operation) {
  const std::optional<core::RunError> error = raised(operation);
  return error ? error->number : 0;
}

}  // namespace zubrik::testing
