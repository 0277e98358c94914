// The six step constants as steps 7 to 12 of the run derive them, for the geometry's tests.
#pragma once

#include "conversion/mesh_geometry.h"

namespace zubrik::testing {

inline conversion::StepConstants step_constants() {
  conversion::StepConstants s;
  s.second_level_latitude = conversion::one_twelfth();
  s.second_level_longitude = conversion::one_eighth();
  s.third_level_latitude = conversion::tenth_of(s.second_level_latitude);
  s.third_level_longitude = conversion::tenth_of(s.second_level_longitude);
  s.cell_latitude = conversion::tenth_of(s.third_level_latitude);
  s.cell_longitude = conversion::tenth_of(s.third_level_longitude);
  return s;
}

}  // namespace zubrik::testing
