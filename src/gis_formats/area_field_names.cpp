#include "gis_formats/area_field_names.h"

#include <algorithm>

namespace zubrik::gis_formats {

constexpr int kLetters = 26;

// Bijective base 26: 1 A, 26 Z, 27 AA, 702 ZZ, 703 AAA.
std::string area_field_name(int item) {
  std::string name;
  for (int rest = item; rest > 0; rest = (rest - 1) / kLetters) {
    name += static_cast<char>('A' + (rest - 1) % kLetters);
  }
  std::reverse(name.begin(), name.end());
  return name;
}

}  // namespace zubrik::gis_formats
