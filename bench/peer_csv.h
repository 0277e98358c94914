// The peer's input: the converter's features as CSV with WKT geometry, for GDAL's
// ogr2ogr to write as MapInfo Interchange layers of its own.
//
//   area.csv   WKT,A,B,...   one polygon per mesh square and its area values
//   cell.csv   WKT,code      one polygon per written cell and its code
//
// Each with a .csvt naming the column types (WKT, Integer, String(2)), so that GDAL
// writes the same column types as the converter. The coordinates are the converter's
// own texts, 8 decimals.
#pragma once

#include <filesystem>
#include <string>

namespace zubrik::bench {

// Reads the four output files of `base_name` in `run_folder` and writes the two CSV
// files and their .csvt into `csv_folder`. Returns the number of features written.
long write_peer_csv(const std::filesystem::path& run_folder, const std::string& base_name,
                    int item_count, const std::filesystem::path& csv_folder);

}  // namespace zubrik::bench
