// Where the run is: the current module and the current step number, which every
// run-time error report shows.
#pragma once

#include <cstdint>
#include <string_view>

namespace zubrik::core {

struct RunPosition {
  std::string_view module_name;  // empty until the conversion makes itself current
  std::uint16_t step = 0;
};

}  // namespace zubrik::core
