/*
 * Turns an eight-digit mesh code into the corner's latitude and longitude in one pass, keeping
 * each intermediate value as its own rounded double. The exception flags must be clear on entry,
 * and one test at the end then covers all the operations.
 */
#include "conversion/mesh_corner.h"

#include <cfenv>

#include "conversion/extended_arithmetic.h"

namespace zubrik::conversion {
namespace {

// True for an empty text too; the caller's length test excludes that.
bool all_digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int digit(char c) { return c - '0'; }

// The rounding to a double of a step's store.
double stored(Extended value) { return static_cast<double>(value); }

}  // namespace

bool compute_mesh_corner(std::string_view mesh_code, const StepConstants& steps,
                         MeshCorner& corner) {
  if (mesh_code.size() != 8 || !all_digits(mesh_code) || raised_exceptions() != 0) return false;
  // Returning Extended makes the arithmetic on a part run in that type until stored() rounds it.
  // Code 53394510 gives 53 x 2 / 3 = 35.333 and 39 + 100 = 139.
  const auto part = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + digit(mesh_code[i]);
    return static_cast<Extended>(value);
  };
  corner.first_level_latitude = stored(part(0, 2) * 2 / 3);
  corner.first_level_longitude = stored(part(2, 2) + 100);
  corner.second_level_latitude_offset = stored(part(4, 1) * steps.second_level_latitude);
  corner.second_level_longitude_offset = stored(part(5, 1) * steps.second_level_longitude);
  corner.third_level_latitude_offset = stored(part(6, 1) * steps.third_level_latitude);
  corner.third_level_longitude_offset = stored(part(7, 1) * steps.third_level_longitude);
  // Adds the stored doubles, not the unrounded products, and rounds once at the end: 35.333 +
  // 0.333 + 0.0083 = 35.675 for 53394510.
  corner.latitude = stored(static_cast<Extended>(corner.first_level_latitude) +
                           corner.second_level_latitude_offset + corner.third_level_latitude_offset);
  corner.longitude =
      stored(static_cast<Extended>(corner.first_level_longitude) +
             corner.second_level_longitude_offset + corner.third_level_longitude_offset);
  // The flags are read after the last operation: the barrier takes every result through
  // memory first.
  asm volatile("" : : "m"(corner) : "memory");
  if (raised_exceptions() == 0) return true;
  // The corner has been filled by now, so after this false its values must not be used.
  std::feclearexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  return false;
}

}  // namespace zubrik::conversion
