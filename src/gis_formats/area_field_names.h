// The names of the area items' fields in the GIS layers: A, B, ..., Z as the MIF's
// columns, then AA, AB, ..., AZ, BA, ... (the MIF names its 27th column "[" and its
// 33rd "a", which a GeoPackage, whose names ignore letter case, cannot hold beside "A").
#pragma once

#include <string>

namespace zubrik::gis_formats {

// The name of item `item`, counting from 1.
std::string area_field_name(int item);

}  // namespace zubrik::gis_formats
