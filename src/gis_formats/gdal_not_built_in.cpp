// The GIS formats of a build without GDAL (configured without it, or the Windows build):
// every driver is refused, so no dataset is ever created.
#include "gis_formats/gdal_datasets.h"

namespace zubrik::gis_formats {

DriverLookUp look_up_driver(std::string_view) {
  return {std::nullopt, "--format is not built in: this zubrik01 was built without GDAL"};
}

std::unique_ptr<DatasetWriter> create_datasets(const DatasetRequest&) {
  throw GisFailure("--format is not built in: this zubrik01 was built without GDAL");
}

}  // namespace zubrik::gis_formats
