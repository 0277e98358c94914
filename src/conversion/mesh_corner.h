// A mesh record's corner computed at once, as steps 55 to 63 compute it from the mesh
// code's parts (the latitude code, the longitude code, the second- and third-level rows
// and columns): the same operations in the same 64-bit-significand arithmetic and
// roundings, each value its step's; but the exception flags tested once, before and after,
// instead of after every operation. For a mesh code of eight digits, whose parts are read
// as whole numbers and whose operations can raise nothing.
#pragma once

#include <string_view>

#include "conversion/mesh_geometry.h"

namespace zubrik::conversion {

struct MeshCorner {
  double first_level_latitude = 0;           // step 55
  double first_level_longitude = 0;          // step 56
  double second_level_latitude_offset = 0;   // step 57
  double second_level_longitude_offset = 0;  // step 58
  double third_level_latitude_offset = 0;    // step 59
  double third_level_longitude_offset = 0;   // step 60
  double latitude = 0;                       // step 62
  double longitude = 0;                      // step 63
};

// Computes the corner of `mesh_code`. False, leaving the flags as they were, for a code
// that is not eight digits, or where a flag is raised already (the steps meet it at their
// first operation); false too where an operation raised one, which is then cleared again.
bool compute_mesh_corner(std::string_view mesh_code, const StepConstants& steps,
                         MeshCorner& corner);

}  // namespace zubrik::conversion
