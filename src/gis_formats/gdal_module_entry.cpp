// The GDAL module's exported function (gdal_module.h); the only symbol the module exports.
#include "gis_formats/gdal_module.h"

extern "C" __attribute__((visibility("default"))) const zubrik::gis_formats::GdalModule*
zubrik01_gdal_module() {
  static const zubrik::gis_formats::GdalModule module{
      zubrik::gis_formats::kGdalModuleLayout, zubrik::gis_formats::gdal_look_up_driver,
      zubrik::gis_formats::gdal_create_datasets};
  return &module;
}
