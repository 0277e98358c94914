// The two layers written through GDAL's vector drivers (GeoPackage, FlatGeobuf, GeoJSON,
// shapefiles, ...). The only code that includes GDAL's headers is this folder's
// gdal_datasets.cpp, built into a module of its own (gdal_module.h) that the program
// loads only when a file is to be written so: a run without --format does not load GDAL.
// Without the module (not built, not installed, or the Windows build) every driver is
// refused as not built in.
//
// A driver whose datasets hold several layers (GPKG) gets one dataset with both layers;
// any other, one dataset per layer. Each layer is Polygon, in the CRS of the EPSG code
// given, with String keys and Integer area values:
//
//   area layer   mesh (String 8), admin (String 5), A, B, ... (Integer, area_field_names.h)
//   cell layer   mesh (String 10), code (String 2)
//
// A dataset with transactions is written in one; a GeoPackage's spatial indexes are
// packed as the features are written (packed_rtree.h), other drivers make their own.
// The writer's messages are kept, not shown, and the first error it reports makes a
// GisFailure with its text.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "gis_formats/feature_layers.h"
#include "host/host_command_line.h"

namespace zubrik::gis_formats {

// What a driver writes: the extension of its files and whether one holds both layers.
struct DriverFacts {
  std::string extension;  // "gpkg", without the dot
  bool several_layers = false;
};

// The facts of the driver named, or why it cannot write the layers (not built in, no such
// driver, one that cannot create vector datasets or names no file extension).
struct DriverLookUp {
  std::optional<DriverFacts> facts;
  std::string refusal;
};
// `host`: where the module is loaded from (HostCommandLine::load_module).
DriverLookUp look_up_driver(host::HostCommandLine& host, std::string_view name);

// A refusal or error of the writer, with its text.
class GisFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One dataset to create, as the file system names it.
struct LayerDataset {
  std::string path;        // the file to create (for several layers, both datasets' one)
  std::string layer_name;  // UTF-8
};

struct DatasetRequest {
  std::string driver;
  int epsg_code = 0;
  int items = 0;
  LayerDataset area;
  LayerDataset cell;  // the same path as the area layer's for a driver of several layers
};

class DatasetWriter : public FeatureLayers {
 public:
  virtual ~DatasetWriter() = default;

  // Commits what is written and closes every dataset. Raises GisFailure.
  virtual void complete() = 0;

  // Closes and deletes every dataset created, whatever it holds; never raises.
  virtual void discard() = 0;

  // After complete(): the files of each dataset, as the driver lists them (a shapefile
  // has several), the dataset's path first.
  virtual std::vector<std::string> files() const = 0;
};

// Creates the datasets, empty, with their layers and fields. Raises GisFailure.
std::unique_ptr<DatasetWriter> create_datasets(host::HostCommandLine& host,
                                               const DatasetRequest& request);

}  // namespace zubrik::gis_formats
