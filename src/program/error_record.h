// The error record: what a run-time error report keeps in the per-user settings store,
// under one key, replacing the previous report's values.
#pragma once

#include <string>
#include <vector>

#include "core/run_error.h"
#include "core/run_position.h"
#include "host/host_process.h"
#include "host/host_settings.h"

namespace zubrik::program {

// "%d/%02d/%02d %02d:%02d:%02d": 2002/07/05 09:03:07.
std::string time_text(const host::LocalTime& time);

// MODL, LINE, CODE, FUNC, INFO, TIME, MODE, RTL; APIERR first when the error came from a
// refused file-system request through the error translation table.
std::vector<host::NamedValue> error_record(const core::RunPosition& position,
                                           const core::RunError& error,
                                           const host::LocalTime& time);

}  // namespace zubrik::program
