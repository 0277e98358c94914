// The outputs of one file's conversion through GDAL (--format): their names, the
// temporary names they are written under, and putting them in place.
//
//   a driver of several layers (GPKG)   FILE.gpkg, its layers named "area" and "cell"
//   any other                           FILE.EXT (the area layer) and FILE_2.EXT (the
//                                       cell layer), each layer named as its file
//
// FILE keeps its folder part, so the outputs land beside the input. Each dataset is
// created under a hidden temporary name beside its own (".FILE.zubrik-Ab3xY9.gpkg", the
// extension kept for drivers that go by it) and renamed into place, with every file the
// driver lists for it (a shapefile's .shx, .dbf, ...), only once the conversion has
// completed: a conversion that fails leaves no dataset behind. Without --replace an
// output that exists fails the file before anything is written; with it, anything but a
// regular file there does. Names are CP932, as the channels have them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gis_formats/gdal_datasets.h"
#include "host/host_command_line.h"

namespace zubrik::command_line {

inline constexpr std::string_view kAreaLayerName = "area";
inline constexpr std::string_view kCellLayerName = "cell";

// The output names of FILE (`base`, its folder part kept) for the driver, in the
// character set of `base`: FILE.EXT, or FILE.EXT and FILE_2.EXT.
std::vector<std::string> dataset_names(std::string_view base,
                                       const gis_formats::DriverFacts& driver);

class DatasetOutputs {
 public:
  // `base`: FILE, its folder part kept.
  DatasetOutputs(host::HostCommandLine& command_line, std::string_view base,
                 const gis_formats::DriverFacts& driver, bool replacing);

  // The output names (CP932): one, or the area layer's and the cell layer's.
  std::vector<std::string> names() const;

  // Why the file cannot be converted into its outputs as they now are (the locale's
  // character set), before anything is written; nothing when it can.
  std::optional<std::string> refusal() const;

  // The datasets to create, under temporary names. Raises GisFailure for a name the
  // file system has no form of.
  gis_formats::DatasetRequest request(const std::string& driver, int epsg_code, int items);

  // Once the datasets are complete: every file listed (file-system names, as the writer
  // lists them, each dataset's own file first) renamed from its temporary name into place. Nothing
  // when all are in place; else why not, the files not yet renamed left for the caller to discard.
  std::optional<std::string> settle(const std::vector<std::string>& listed);

  // The bytes of the files settle() put in place, for the batch's summary.
  std::uint64_t bytes_settled(host::HostFiles& files) const;

 private:
  struct Output {
    std::string stem;            // FILE or FILE_2 (CP932)
    std::string temporary_stem;  // its hidden temporary stem, once requested
    std::string file_system_temporary_stem;
  };

  std::string name_of(const std::string& stem) const { return stem + "." + extension_; }
  std::string shown(std::string_view name) const;

  host::HostCommandLine& command_line_;
  std::string extension_;
  bool several_layers_;
  bool replacing_;
  std::vector<Output> outputs_;
  std::vector<std::string> settled_;  // the files put in place
};

}  // namespace zubrik::command_line
