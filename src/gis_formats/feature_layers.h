// The features of the two layers, as the records give them, for a writer of a GIS
// format (gdal_datasets.h): each mesh record's square with its keys and area values, and
// each written cell's square with its key and code. Texts are UTF-8; the coordinates are
// the MIF's own (written_coordinate.h). Views are valid only during the call.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "conversion/mesh_geometry.h"

namespace zubrik::gis_formats {

// A square's ring: south-west, south-east, north-east, north-west, south-west again, as
// the MIF's region blocks list it.
using Ring = std::array<conversion::Point, 5>;

struct AreaFeature {
  std::string_view mesh;                 // the record's mesh code (8 digits)
  std::string_view admin;                // bytes 14-18: the municipality code
  std::span<const std::int32_t> values;  // the area items, A first
  const Ring& ring;
};

struct CellFeature {
  std::string_view mesh;  // the cell's key: the mesh code, its row (from the south), its column
  std::string_view
      code;  // the land-use code, as the MIF's cell row: "" for a cell beyond the record
  const Ring& ring;
};

class FeatureLayers {
 public:
  virtual void area_feature(const AreaFeature& feature) = 0;
  virtual void cell_feature(const CellFeature& feature) = 0;

 protected:
  ~FeatureLayers() = default;
};

}  // namespace zubrik::gis_formats
