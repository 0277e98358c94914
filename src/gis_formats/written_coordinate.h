// A coordinate as the MIF layers write it: the double that the coordinate picture's text
// of the value names (8 decimals, "####.########"). The GIS layers hold these, so that
// their vertices are the MIF's, and neighbouring squares share their edges exactly as
// there.
#pragma once

#include "textio/field_cache.h"

namespace zubrik::gis_formats {

class WrittenCoordinates {
 public:
  WrittenCoordinates();

  // The value of the coordinate picture's text of `value`.
  double operator()(double value);

 private:
  textio::FieldCache fields_;
};

}  // namespace zubrik::gis_formats
