// The GDAL module (zubrik01-gdal.so): gdal_datasets.cpp and what it uses, linked with
// GDAL, apart from the program. Its one exported function gives the table of its
// operations; the program (gdal_module_loading.cpp) loads it through the host on the
// first --format file and refuses a table of another layout than its own.
//
// The module is built from the same tree with the same compiler as the program: its C++
// types (DriverLookUp, DatasetWriter, GisFailure) cross between the two as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "gis_formats/gdal_datasets.h"

namespace zubrik::gis_formats {

inline constexpr std::string_view kGdalModuleFile = "zubrik01-gdal.so";
inline constexpr std::string_view kGdalModuleEntry = "zubrik01_gdal_module";

// Raised whenever the table below or a type crossing it changes.
inline constexpr std::uint32_t kGdalModuleLayout = 1;

struct GdalModule {
  std::uint32_t layout = kGdalModuleLayout;
  DriverLookUp (*look_up_driver)(std::string_view name) = nullptr;
  std::unique_ptr<DatasetWriter> (*create_datasets)(const DatasetRequest& request) = nullptr;
};

// The module's own operations (gdal_datasets.cpp).
DriverLookUp gdal_look_up_driver(std::string_view name);
std::unique_ptr<DatasetWriter> gdal_create_datasets(const DatasetRequest& request);

}  // namespace zubrik::gis_formats

// The module's exported function: its table, for the program that loads it.
extern "C" const zubrik::gis_formats::GdalModule* zubrik01_gdal_module();
