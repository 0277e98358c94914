// Run-time errors: a failing operation raises one at the point of failure and never
// returns an error code. The program start's driver is the one place that catches it;
// it adds the current step number and the module name and makes the report.
#pragma once

#include <cstdint>
#include <optional>

#include "core/detail_codes.h"
#include "core/run_position.h"

namespace zubrik::core {

struct RunError {
  std::uint16_t number = 0;
  Detail detail{};
  // The host's code of a refused file-system request that the error translation table
  // turned into `number`; the error record keeps it.
  std::optional<std::int32_t> system_code;
  // The step the error belongs to when it is not the current one: a buffered output item
  // whose write the file system refused steps after the item was printed. Reports show
  // it in place of the current step.
  std::optional<std::uint16_t> step{};
};

// The step a report of the error shows: its own, else the run's current one.
inline std::uint16_t reported_step(const RunError& error, const RunPosition& position) {
  return error.step.value_or(position.step);
}

// Clears pending floating-point flags, then throws RunError.
[[noreturn]] void raise_run_error(std::uint16_t number, Detail detail);
[[noreturn]] void raise_system_error(std::uint16_t number, Detail detail, std::int32_t system_code);
// Raises an error made earlier (a refused write of held-back output).
[[noreturn]] void raise_run_error(const RunError& error);

// The console window has gone (closed by the operator, or its input ended): the run
// ends quietly through the run end.
struct WindowClosed {};

// The operator asked for a break (Ctrl+C, or an interrupt from outside): the break
// report, then the run end.
struct BreakRequested {};

}  // namespace zubrik::core
