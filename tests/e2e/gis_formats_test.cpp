// --format DRIVER: both layers through GDAL, read back by GDAL's own Python bindings
// (tests/e2e/tools/dump_layer.py) and held against the MIF layers of the same file, as
// GDAL reads those: the same features (found by their keys: a FlatGeobuf's spatial index
// orders its features by place), every vertex within 1e-9 degrees, the same values; the keys as the
// records give them, every cell's joining an area feature; Polygon layers in the datum's CRS. And
// every way it fails: its line, and no dataset left behind.
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

namespace fs = std::filesystem;

constexpr double kTolerance = 1e-9;
// A letter's place here is its item's index. In a keyed area feature two key fields come first, so
// item C, index 2, is value 4 there, but value 2 in the MIF layer, which has no keys.
const std::string kAreaItems = "ABCDEFGHIJKLMNO";  // the sample's 15

// A Python that has GDAL's bindings (Debian's python3-gdal is for /usr/bin/python3).
std::optional<std::string> python_with_gdal(const ScratchFolder& folder) {
  // The system's Python is tried before the one on PATH, which may be another installation without
  // the bindings. The first candidate that passes the probe wins.
  std::vector<std::string> candidates{"/usr/bin/python3"};
  if (const std::optional<fs::path> on_path = find_on_path("python3")) {
    candidates.push_back(on_path->string());
  }
  for (const std::string& python : candidates) {
    if (!fs::exists(python)) continue;
    // Importing the module is the test itself: Python exits with a nonzero status when the import
    // fails, so an interpreter that merely exists is not taken.
    const ProgramResult probe = run_program(folder, {python, "-c", "import osgeo.ogr"}, "");
    if (probe.exit_code == 0) return python;
  }
  // The fixture turns this empty result into a skipped test, not a failed one.
  return std::nullopt;
}

struct Vertex {
  double x, y;
};

// The values stand in the order of the layer's fields. In the layers written with --format the
// first is the key; in the MIF layers of this test it is already the first item or the code.
struct DumpedFeature {
  std::vector<std::string> values;
  std::vector<Vertex> ring;  // the outer ring; a feature of more rings fails
};

// The count in the header and the number of features read are kept apart, so that a test can hold
// each of them against the records.
struct DumpedLayer {
  std::map<std::string, std::string> header;  // layer, geometry, srs, datum, count
  std::vector<std::string> fields;            // "mesh String 8"
  std::vector<DumpedFeature> features;
};

// Empty parts are kept, also at the end, since a part's position tells what it is. An empty text
// gives no parts at all, not one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // std::getline reports no last part when the text ends with the separator. Without this line
  // "a\tb\t" would give two parts instead of three, and parse_dump would take the value b for the
  // rings.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// Sorts the dump's lines by how they start. The header branch has to come last: it takes any line
// with a blank in it, and field lines have one too. Lines that fit no branch, such as the empty
// one after the final line end, are passed over.
DumpedLayer parse_dump(const std::string& text) {
  DumpedLayer layer;
  for (const std::string& line : split(text, '\n')) {
    if (line.starts_with("feature\t")) {
      // The 8 is the length of "feature" and its tab. What follows is the values and then, as the
      // last part, the rings, which is taken off before the rest is stored as values.
      std::vector<std::string> parts = split(line.substr(8), '\t');
      DumpedFeature feature;
      const std::string rings = parts.back();
      parts.pop_back();
      feature.values = parts;
      // A semicolon parts the rings. The check does not stop the parsing, so the rest of the dump
      // is still read and compared.
      EXPECT_EQ(rings.find(';'), std::string::npos) << "a feature of more than one ring";
      // Points are parted by commas, and x and y within a point by a blank: "127.625
      // 26.175,127.6375 26.175" gives two vertices.
      for (const std::string& point : split(rings, ',')) {
        std::istringstream coordinates(point);
        Vertex vertex{};
        coordinates >> vertex.x >> vertex.y;
        feature.ring.push_back(vertex);
      }
      layer.features.push_back(feature);
    } else if (line.starts_with("field ")) {
      layer.fields.push_back(line.substr(6));
    } else if (const std::size_t blank = line.find(' '); blank != std::string::npos) {
      // Only the first blank parts name from value, so a value may hold blanks itself. A name that
      // comes twice keeps its last value.
      layer.header[line.substr(0, blank)] = line.substr(blank + 1);
    }
  }
  return layer;
}

// The two are needed apart because the drivers differ: a GeoPackage holds both layers in one file,
// while FlatGeobuf has a file for each layer.
struct LayerAt {
  std::string dataset;  // relative to the work folder
  std::string layer;
};

// The datum is what --datum is given; srs and datum_read are what the dump of each written layer
// must then say. The members are filled by position below, so a new one belongs at the end or
// every case must change with it.
struct GisCase {
  std::string driver;
  std::string datum;
  std::string srs;
  std::string datum_read;
  std::vector<std::string> outputs;  // beside the input, nothing else
  LayerAt area;
  LayerAt cell;
  bool spatial_index = false;  // a GeoPackage's, checked by tools/check_spatial_index.py
};
// GoogleTest finds this by argument-dependent lookup and shows the driver's name in its messages;
// without it the parameter would be printed as raw bytes.
void PrintTo(const GisCase& param, std::ostream* out) { *out << param.driver; }

class SampleThroughGdal : public ::testing::TestWithParam<GisCase> {
 protected:
  void SetUp() override {
    // A plain condition and not an #if, so the tests are compiled in either build. A skip here
    // keeps the test's body from running, which is what lets dump() use python_ without looking
    // whether it is set.
    if (!ZUBRIK_GDAL_BUILT_IN) GTEST_SKIP() << "this zubrik01 is built without GDAL";
    python_ = python_with_gdal(folder_);
    if (!python_) GTEST_SKIP() << "no python3 with GDAL's bindings (Debian package python3-gdal)";
  }

  DumpedLayer dump(const std::string& dataset, const std::string& layer) {
    const ProgramResult result = run_program(
        folder_, {*python_, ZUBRIK_SOURCE "/tests/e2e/tools/dump_layer.py", dataset, layer}, "",
        std::chrono::seconds(60));
    // The function returns a value, so a fatal ASSERT cannot stand here. After a failed run the
    // output is parsed all the same, and a header line it lacks makes header.at() throw in the
    // test, which GoogleTest reports as a failure.
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    return parse_dump(result.standard_output);
  }

  ScratchFolder folder_;
  std::optional<std::string> python_;
};

// The features of a layer by their first field, the key.
std::map<std::string, const DumpedFeature*> by_key(const DumpedLayer& layer) {
  // The map points into the layer's own features, so the layer must outlive it and must not gain
  // or lose features meanwhile.
  std::map<std::string, const DumpedFeature*> features;
  for (const DumpedFeature& feature : layer.features) {
    // emplace keeps the first feature of a key and drops later ones. A duplicate key therefore
    // leaves the map smaller than the layer, and that is how the tests notice it.
    if (!feature.values.empty()) features.emplace(feature.values[0], &feature);
  }
  return features;
}

// Compares vertex by vertex, so the rings must also start at the same corner and run the same way
// round. A failed ASSERT leaves only this helper; the calling test goes on with its next feature.
void expect_same_ring(const DumpedFeature& written, const DumpedFeature& mif,
                      const std::string& what) {
  // Four corners and the first one again to close the ring. The two size checks also keep the
  // indices below within both rings.
  ASSERT_EQ(written.ring.size(), 5u) << what;
  ASSERT_EQ(written.ring.size(), mif.ring.size()) << what;
  for (std::size_t i = 0; i < written.ring.size(); ++i) {
    EXPECT_NEAR(written.ring[i].x, mif.ring[i].x, kTolerance) << what << ", vertex " << i;
    EXPECT_NEAR(written.ring[i].y, mif.ring[i].y, kTolerance) << what << ", vertex " << i;
  }
}

TEST_P(SampleThroughGdal, HoldsTheMifLayersFeaturesWithTheirKeys) {
  const GisCase& c = GetParam();
  // Each conversion gets a folder and a copy of the sample of its own, since outputs go beside the
  // input; the listing of gis/ then shows the outputs of the --format run alone.
  for (const std::string name : {"gis", "mif"}) {
    fs::create_directories(folder_ / name);
    fs::copy_file(sample_file(), folder_ / (name + "/L03_62M_47.txt"));
  }
  // The reference run: the same datum but no --format, so it writes the MIF layers that the other
  // run's layers are held against.
  const ProgramResult mif = run_program(
      folder_, {ZUBRIK_BINARY, "--quiet", "--datum", c.datum, "mif/L03_62M_47.txt"}, "");
  ASSERT_EQ(mif.exit_code, 0) << mif.standard_error;
  const ProgramResult gis = run_program(
      folder_,
      {ZUBRIK_BINARY, "--quiet", "--datum", c.datum, "--format", c.driver, "gis/L03_62M_47.txt"},
      "", std::chrono::seconds(60));
  ASSERT_EQ(gis.exit_code, 0) << gis.standard_error;
  EXPECT_EQ(gis.standard_error, "");

  // directory_iterator promises no order, so both lists are sorted before they are compared. The
  // input counts as expected, and any further file fails the test.
  std::vector<std::string> expected_files = c.outputs;
  expected_files.push_back("L03_62M_47.txt");
  std::sort(expected_files.begin(), expected_files.end());
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder_ / "gis")) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, expected_files) << "the outputs, and no temporary file left";

  const DumpedLayer area = dump("gis/" + c.area.dataset, c.area.layer);
  const DumpedLayer cell = dump("gis/" + c.cell.dataset, c.cell.layer);
  const DumpedLayer mif_area = dump("mif/L03_62M_47.mif", "L03_62M_47");
  const DumpedLayer mif_cell = dump("mif/L03_62M_47_2.mif", "L03_62M_47_2");

  for (const DumpedLayer* layer : {&area, &cell}) {
    EXPECT_EQ(layer->header.at("geometry"), "Polygon");
    EXPECT_EQ(layer->header.at("srs"), c.srs);
    EXPECT_EQ(layer->header.at("datum"), c.datum_read);
  }
  EXPECT_EQ(area.header.at("layer"), c.area.layer);
  EXPECT_EQ(cell.header.at("layer"), c.cell.layer);
  // 17 fields in all: the two keys with their widths and then one integer per item, for which the
  // dump gives width 0.
  std::vector<std::string> area_fields{"mesh String 8", "admin String 5"};
  for (const char item : kAreaItems) area_fields.push_back(std::string(1, item) + " Integer 0");
  EXPECT_EQ(area.fields, area_fields);
  EXPECT_EQ(cell.fields, (std::vector<std::string>{"mesh String 10", "code String 2"}));

  // The area layer: one feature per record, its keys from the record's bytes.
  const std::vector<std::string> records = mesh_records(file_bytes(sample_file()));
  // The count the layer states and the features really read are checked separately. These are
  // fatal because the loop below indexes the MIF features by record number.
  ASSERT_EQ(area.header.at("count"), std::to_string(records.size()));
  ASSERT_EQ(area.features.size(), records.size());
  ASSERT_EQ(mif_area.features.size(), records.size());
  const std::map<std::string, const DumpedFeature*> area_by_mesh = by_key(area);
  // With as many features as records and no key twice, finding every record's mesh in the loop
  // below proves a one-to-one match.
  ASSERT_EQ(area_by_mesh.size(), records.size()) << "one feature per mesh";
  for (std::size_t r = 0; r < records.size(); ++r) {
    // Bytes 6 to 13 of a record are its mesh and the five after them the admin value; the items
    // follow from byte 19. The check comes before at(), so a missing mesh is reported by its code
    // instead of by an exception.
    ASSERT_TRUE(area_by_mesh.contains(records[r].substr(5, 8))) << records[r].substr(5, 8);
    const DumpedFeature& feature = *area_by_mesh.at(records[r].substr(5, 8));
    const std::string what = "record " + std::to_string(r + 1);
    ASSERT_EQ(feature.values.size(), 2 + kAreaItems.size()) << what;
    EXPECT_EQ(feature.values[0], records[r].substr(5, 8)) << what;
    EXPECT_EQ(feature.values[1], records[r].substr(13, 5)) << what;
    for (std::size_t item = 0; item < kAreaItems.size(); ++item) {
      // The written feature was found by its key, the MIF one by its position, since the MIF layer
      // follows the records. Its values start with item A, so they are indexed without the 2.
      EXPECT_EQ(feature.values[2 + item], mif_area.features[r].values[item])
          << what << ", item " << kAreaItems[item];
    }
    expect_same_ring(feature, mif_area.features[r], what);
  }

  // The cell layer: the MIF's cells in its order, each keyed by its mesh, row and column.
  std::vector<std::string> cell_keys;
  // Builds the expected keys from the sample alone, in the order of the MIF's cells: record by
  // record, row by row, leaving out the F cells, which get no feature.
  for (const std::string& record : records) {
    const std::string_view codes = cell_block(record, kSampleItemCount);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] != 'F') {
        // Row and column are one digit each, so the key has the field's 10 characters. Record 4
        // has mesh 39272503 and its first land cell at index 3: row 0, column 3, key 3927250303.
        cell_keys.push_back(record.substr(5, 8) + std::to_string(i / 10) + std::to_string(i % 10));
      }
    }
  }
  // Fatal for the same reason as with the areas: the i-th key and the i-th MIF cell are paired by
  // index below, which holds only while their numbers agree.
  ASSERT_EQ(cell.header.at("count"), std::to_string(cell_keys.size()));
  ASSERT_EQ(cell.features.size(), cell_keys.size());
  ASSERT_EQ(mif_cell.features.size(), cell_keys.size());
  const std::map<std::string, const DumpedFeature*> cell_by_key = by_key(cell);
  ASSERT_EQ(cell_by_key.size(), cell_keys.size()) << "one feature per cell";
  // The first 8 characters of a cell's key are its mesh, so cutting the key there must lead to an
  // area feature.
  for (const DumpedFeature& feature : cell.features) {
    EXPECT_TRUE(area_by_mesh.contains(feature.values.at(0).substr(0, 8)))
        << feature.values[0] << " joins no area feature";
  }
  for (std::size_t i = 0; i < cell_keys.size(); ++i) {
    const std::string what = "cell " + std::to_string(i + 1) + " (" + cell_keys[i] + ")";
    ASSERT_TRUE(cell_by_key.contains(cell_keys[i])) << what;
    const DumpedFeature& feature = *cell_by_key.at(cell_keys[i]);
    ASSERT_EQ(feature.values.size(), 2u) << what;
    // The code is the second value behind the key, but the only one in the MIF layer.
    EXPECT_EQ(feature.values[1], mif_cell.features[i].values[0]) << what;
    expect_same_ring(feature, mif_cell.features[i], what);
  }

  if (c.spatial_index) {
    for (const auto& [at, count] :
         {std::pair{c.area, records.size()}, {c.cell, cell_keys.size()}}) {
      const ProgramResult checked =
          run_program(folder_,
                      {*python_, ZUBRIK_SOURCE "/tests/e2e/tools/check_spatial_index.py",
                       "gis/" + at.dataset, at.layer},
                      "", std::chrono::seconds(60));
      EXPECT_EQ(checked.standard_output, "ok " + std::to_string(count) + "\n")
          << at.layer << ": " << checked.standard_error;
    }
  }
}

// The two cases differ in both respects that matter: one dataset with two named layers against a
// file per layer, and the one datum against the other. The driver doubles as the test's name,
// which GoogleTest allows only letters, digits and underscores; a driver with a blank in its name
// would need another generator.
INSTANTIATE_TEST_SUITE_P(Drivers, SampleThroughGdal,
                         ::testing::Values(GisCase{"GPKG",
                                                   "tokyo",
                                                   "EPSG:4301",
                                                   "Tokyo",
                                                   {"L03_62M_47.gpkg"},
                                                   {"L03_62M_47.gpkg", "area"},
                                                   {"L03_62M_47.gpkg", "cell"}},
                                           GisCase{"FlatGeobuf",
                                                   "jgd2000",
                                                   "EPSG:4612",
                                                   "Japanese_Geodetic_Datum_2000",
                                                   {"L03_62M_47.fgb", "L03_62M_47_2.fgb"},
                                                   {"L03_62M_47.fgb", "L03_62M_47"},
                                                   {"L03_62M_47_2.fgb", "L03_62M_47_2"}}),
                         [](const auto& info) { return info.param.driver; });

// A file of two records of two items, the second's first value beyond 32 bits: the MIF
// conversion fails it with error 6 at step 75.
std::string file_with_an_overflowing_value() {
  std::string second = record_bytes({"53394612", {0, 2}, cell_codes('1')});
  // Overwrites the first item's 7 bytes with 7 others, so the record keeps its length. 1E+10 is
  // 10000000000, past the 2147483647 a signed 32-bit integer can hold. The record before it is
  // sound, so the failure comes after the conversion has begun.
  second.replace(18, 7, "  1E+10");
  return mesh_file({record_bytes({"53394611", {1, 2}, cell_codes('1')}), second});
}

// The cases fill these members by position. needs_gdal is false only where the same line is
// expected from a build without GDAL.
struct GisFailureCase {
  std::string what;
  std::vector<std::string> arguments;  // before a.txt
  std::string earlier;                 // a file already there ("" for none), holding "earlier"
  bool earlier_is_folder = false;
  std::string line;  // after "a.txt: "
  bool needs_gdal = true;
  bool overflowing_record = false;
};
void PrintTo(const GisFailureCase& param, std::ostream* out) { *out << param.what; }

// No shared set-up: whether GDAL is needed depends on the case, so the test's body decides on the
// skip.
class GisFormatFails : public ::testing::TestWithParam<GisFailureCase> {};

TEST_P(GisFormatFails, WithItsLineAndNoDatasetLeft) {
  const GisFailureCase& c = GetParam();
  if (c.needs_gdal && !ZUBRIK_GDAL_BUILT_IN) GTEST_SKIP() << "this zubrik01 is built without GDAL";
  ScratchFolder folder;
  write_file_bytes(folder / "a.txt", c.overflowing_record ? file_with_an_overflowing_value()
                                                          : file_bytes(sample_file()));
  // What stands in the way is made before the run: a folder, a file with known bytes, or nothing.
  if (c.earlier_is_folder) {
    fs::create_directory(folder / c.earlier);
  } else if (!c.earlier.empty()) {
    write_file_bytes(folder / c.earlier, "earlier");
  }
  std::vector<std::string> arguments{ZUBRIK_BINARY, "--quiet"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  arguments.push_back("a.txt");
  const ProgramResult result = run_program(folder, arguments, "", std::chrono::seconds(60));
  EXPECT_EQ(result.exit_code, 1);
  // The whole of standard error is compared, so a second line, such as a warning of GDAL's own,
  // fails the test too. It also shows that --quiet does not silence a failure.
  EXPECT_EQ(result.standard_error, "a.txt: " + c.line + "\n");

  // The folder must look as it did before the run: the input and whatever was there earlier.
  std::vector<std::string> left{"a.txt"};
  if (!c.earlier.empty()) left.push_back(c.earlier);
  std::sort(left.begin(), left.end());
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder.work())) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, left) << "nothing written, no temporary file left";
  if (!c.earlier.empty() && !c.earlier_is_folder) {
    // The name alone would not show an overwritten file. For the case that fails while replacing,
    // this proves that the earlier dataset gives way only to a finished conversion.
    EXPECT_EQ(file_bytes(folder / c.earlier), "earlier");
  }
}

// Shared by two cases, one of them with a driver that does not exist: the missing datum is
// reported before the driver's name is looked at.
const std::string kDatumAsked =
    "not converted: --format writes the layers' CRS: name their datum with --datum tokyo "
    "(EPSG:4301, the 1976 data's) or --datum jgd2000 (EPSG:4612)";

// The cases cover refusals before any conversion (no datum, an unsuitable driver, an output
// already there) and failures in the middle of one. For FlatGeobuf an earlier a_2.fgb alone is
// enough to refuse, though a.fgb is free. --replace lifts the refusal for files but not for a
// folder. The names of the cases become test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Failures, GisFormatFails,
    ::testing::Values(
        GisFailureCase{"NoDatum", {"--format", "GPKG"}, "", false, kDatumAsked, false},
        GisFailureCase{"NoDatumNotEvenForAnUnknownDriver",
                       {"--format", "NoSuchDriver"},
                       "",
                       false,
                       kDatumAsked,
                       false},
        GisFailureCase{"UnknownDriver",
                       {"--datum", "tokyo", "--format", "NoSuchDriver"},
                       "",
                       false,
                       "not converted: GDAL has no driver 'NoSuchDriver'"},
        GisFailureCase{"DriverThatCannotCreate",
                       {"--datum", "tokyo", "--format", "OSM"},
                       "",
                       false,
                       "not converted: GDAL's driver 'OSM' cannot create datasets"},
        GisFailureCase{"RasterDriver",
                       {"--datum", "tokyo", "--format", "GTiff"},
                       "",
                       false,
                       "not converted: GDAL's driver 'GTiff' writes no vector layers"},
        GisFailureCase{"DriverThatWritesNoFile",
                       {"--datum", "tokyo", "--format", "Memory"},
                       "",
                       false,
                       "not converted: GDAL's driver 'Memory' names no file extension to write"},
        GisFailureCase{"ExistingDataset",
                       {"--datum", "tokyo", "--format", "GPKG"},
                       "a.gpkg",
                       false,
                       "not converted: a.gpkg exists; --replace converts again over it"},
        GisFailureCase{"ExistingCellLayerFile",
                       {"--datum", "jgd2000", "--format", "FlatGeobuf"},
                       "a_2.fgb",
                       false,
                       "not converted: a_2.fgb exists; --replace converts again over it"},
        GisFailureCase{"ReplaceOfAFolder",
                       {"--replace", "--datum", "tokyo", "--format", "GPKG"},
                       "a.gpkg",
                       true,
                       "not converted: a.gpkg is a folder; --replace removes only regular "
                       "files, so nothing was touched"},
        GisFailureCase{"RecordTheConversionFailsOn",
                       {"--datum", "tokyo", "--format", "GPKG"},
                       "",
                       false,
                       "error 6 at step 75: overflow (a number too large for its type); no "
                       "dataset was left",
                       true,
                       true},
        GisFailureCase{"RecordTheConversionFailsOnReplacing",
                       {"--replace", "--datum", "tokyo", "--format", "FlatGeobuf"},
                       "a.fgb",
                       false,
                       "error 6 at step 75: overflow (a number too large for its type); no "
                       "dataset was left",
                       true,
                       true}),
    [](const auto& info) { return info.param.what; });

TEST(GisFormat, NotBuiltInSaysSo) {
  // The reverse of the other skips: this runs only in a build without GDAL. The datum is given
  // because its absence would be reported first, in such a build too.
  if (ZUBRIK_GDAL_BUILT_IN) GTEST_SKIP() << "this zubrik01 is built with GDAL";
  ScratchFolder folder;
  write_file_bytes(folder / "a.txt", file_bytes(sample_file()));
  const ProgramResult result = run_program(
      folder, {ZUBRIK_BINARY, "--quiet", "--datum", "tokyo", "--format", "GPKG", "a.txt"}, "");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.standard_error,
            "a.txt: not converted: --format is not built in: this zubrik01 was built without "
            "GDAL\n");
  EXPECT_EQ(folder.file_names(), std::vector<std::string>{"a.txt"});
}

// A format of several files a dataset: every file the driver lists put in place under
// the output's name, no temporary one left.
TEST(GisFormat, ShapefilesInPlaceWithEveryFileOfThem) {
  if (!ZUBRIK_GDAL_BUILT_IN) GTEST_SKIP() << "this zubrik01 is built without GDAL";
  if (!find_on_path("ogrinfo"))
    GTEST_SKIP() << "ogrinfo (GDAL, Debian package gdal-bin) is not on PATH";
  ScratchFolder folder;
  write_file_bytes(folder / "a.txt", file_bytes(sample_file()));
  const ProgramResult result = run_program(
      folder, {ZUBRIK_BINARY, "--quiet", "--datum", "tokyo", "--format", "ESRI Shapefile", "a.txt"},
      "", std::chrono::seconds(60));
  ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  // Four files for each layer: attributes, CRS, shapes and their index. The point sorts before the
  // underscore, so the files of a come before those of a_2.
  EXPECT_EQ(folder.file_names(),
            (std::vector<std::string>{"a.dbf", "a.prj", "a.shp", "a.shx", "a.txt", "a_2.dbf",
                                      "a_2.prj", "a_2.shp", "a_2.shx"}));
  // 100 records give 100 areas, and 7395 is the number of the sample's cells that are not F.
  for (const auto& [layer, count] : {std::pair<std::string, int>{"a", 100}, {"a_2", 7395}}) {
    const ProgramResult read =
        run_program(folder, {"ogrinfo", "-ro", "-so", layer + ".shp", layer}, "");
    // The line end belongs to the text searched for; without it a count of 1000 would pass for
    // 100.
    EXPECT_NE(read.standard_output.find("Feature Count: " + std::to_string(count) + "\n"),
              std::string::npos)
        << read.standard_output << read.standard_error;
    EXPECT_NE(read.standard_output.find("Geometry: Polygon\n"), std::string::npos);
    // The CRS of a shapefile is in its .prj, so this shows that the file holds the datum asked for
    // and is found under the final name.
    EXPECT_NE(read.standard_output.find("DATUM[\"Tokyo\""), std::string::npos);
  }
}

TEST(GisFormat, ReplaceConvertsAgainOverAnEarlierDataset) {
  if (!ZUBRIK_GDAL_BUILT_IN) GTEST_SKIP() << "this zubrik01 is built without GDAL";
  if (!find_on_path("ogrinfo"))
    GTEST_SKIP() << "ogrinfo (GDAL, Debian package gdal-bin) is not on PATH";
  ScratchFolder folder;
  write_file_bytes(folder / "a.txt", file_bytes(sample_file()));
  // These bytes are no GeoPackage, so the run can succeed only by putting a new file in place, not
  // by opening the earlier one and adding to it.
  write_file_bytes(folder / "a.gpkg", "earlier");
  const ProgramResult result = run_program(
      folder,
      {ZUBRIK_BINARY, "--quiet", "--replace", "--datum", "tokyo", "--format", "GPKG", "a.txt"}, "",
      std::chrono::seconds(60));
  ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(folder.file_names(), (std::vector<std::string>{"a.gpkg", "a.txt"}));
  const ProgramResult read = run_program(folder, {"ogrinfo", "-ro", "-so", "a.gpkg", "area"}, "");
  // Reading the area layer back proves that a.gpkg is now a real dataset with the sample's
  // records, which its name in the listing alone would not.
  EXPECT_NE(read.standard_output.find("Feature Count: 100\n"), std::string::npos)
      << read.standard_output << read.standard_error;
}

}  // namespace
}  // namespace zubrik::e2e

namespace zubrik::e2e {
namespace {

// The batch's clash of output names is judged by the names --format writes: a.txt and
// a_2.txt write a.gpkg and a_2.gpkg, but as shapefiles both would write a_2.shp.
TEST(GisFormatBatch, OutputNamesAreTheDatasetsOfTheDriver) {
  if (!ZUBRIK_GDAL_BUILT_IN) GTEST_SKIP() << "this zubrik01 is built without GDAL";
  ScratchFolder folder;
  write_file_bytes(folder / "a.txt", file_bytes(sample_file()));
  // The contents do not matter here, only the names, so both files are the same sample.
  write_file_bytes(folder / "a_2.txt", file_bytes(sample_file()));

  const ProgramResult shapefiles =
      run_program(folder,
                  {ZUBRIK_BINARY, "--quiet", "--datum", "tokyo", "--format", "ESRI Shapefile",
                   "a.txt", "a_2.txt"},
                  "");
  // Status 2 marks a usage error of the whole command line, unlike the 1 of a file that fails. It
  // is found before any file is converted, so not even a.shp, which nothing else claims, is
  // written.
  EXPECT_EQ(shapefiles.exit_code, 2);
  EXPECT_EQ(shapefiles.standard_error,
            "zubrik01: the files 'a.txt' and 'a_2.txt' would both write 'a_2.shp'\n"
            "Try 'zubrik01 --help' for more information.\n");
  EXPECT_EQ(folder.file_names(), (std::vector<std::string>{"a.txt", "a_2.txt"}));

  // The same two inputs, still alone in the folder after the refused run. A GeoPackage takes both
  // layers into one file, so no _2 name arises for a.txt and nothing clashes.
  const ProgramResult geopackages = run_program(
      folder, {ZUBRIK_BINARY, "--quiet", "--datum", "tokyo", "--format", "GPKG", "a.txt", "a_2.txt"},
      "");
  EXPECT_EQ(geopackages.exit_code, 0) << geopackages.standard_error;
  EXPECT_EQ(geopackages.standard_error, "");
  EXPECT_EQ(folder.file_names(),
            (std::vector<std::string>{"a.gpkg", "a.txt", "a_2.gpkg", "a_2.txt"}));
}

}  // namespace
}  // namespace zubrik::e2e
