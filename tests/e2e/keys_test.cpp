// --keys: the MIF layers with join keys, read back by GDAL's MapInfo driver (through its
// Python bindings): the key fields first, in the datum named, every cell's key joining an
// area feature; the same fields and values as --format writes, which --keys leaves as it
// is. And a file converted on every core as on one thread.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kOutputEndings{".mif", ".mid", "_2.mif", "_2.mid"};

// A Python that has GDAL's bindings (Debian's python3-gdal is for /usr/bin/python3).
std::optional<std::string> python_with_gdal(const ScratchFolder& folder) {
  std::vector<std::string> candidates{"/usr/bin/python3"};
  if (const std::optional<fs::path> on_path = find_on_path("python3")) {
    candidates.push_back(on_path->string());
  }
  for (const std::string& python : candidates) {
    if (!fs::exists(python)) continue;
    if (run_program(folder, {python, "-c", "import osgeo.ogr"}, "").exit_code == 0) return python;
  }
  return std::nullopt;
}

// A layer as tests/e2e/tools/dump_layer.py prints it: its header lines by their first
// word, its fields, and each feature's field values (its rings left out).
struct Layer {
  std::map<std::string, std::string> header;
  std::vector<std::string> fields;
  std::vector<std::vector<std::string>> values;
};

Layer parse(const std::string& dump) {
  Layer layer;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("feature\t")) {
      std::vector<std::string> values;
      std::istringstream parts(line.substr(8));
      for (std::string part; std::getline(parts, part, '\t');) values.push_back(part);
      values.pop_back();  // the rings
      layer.values.push_back(values);
    } else if (line.starts_with("field ")) {
      layer.fields.push_back(line.substr(6));
    } else if (const std::size_t blank = line.find(' '); blank != std::string::npos) {
      layer.header[line.substr(0, blank)] = line.substr(blank + 1);
    }
  }
  return layer;
}

class KeysReadByGdal : public ::testing::Test {
 protected:
  void SetUp() override {
    python_ = python_with_gdal(folder_);
    if (!python_) GTEST_SKIP() << "no python3 with GDAL's bindings (Debian package python3-gdal)";
  }

  // The sample converted in `in` with these options.
  void convert(const std::string& in, std::vector<std::string> options) {
    fs::create_directories(folder_ / in);
    fs::copy_file(sample_file(), folder_ / in / "L03_62M_47.txt");
    std::vector<std::string> command{ZUBRIK_BINARY, "--quiet"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(in + "/L03_62M_47.txt");
    const ProgramResult result = run_program(folder_, command, "", std::chrono::seconds(60));
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  }

  Layer dump(const std::string& dataset, const std::string& layer) {
    const ProgramResult result = run_program(
        folder_, {*python_, ZUBRIK_SOURCE "/tests/e2e/tools/dump_layer.py", dataset, layer}, "",
        std::chrono::seconds(60));
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    return parse(result.standard_output);
  }

  ScratchFolder folder_;
  std::optional<std::string> python_;
};

TEST_F(KeysReadByGdal, TheKeyFieldsFirstOnTheDatumEveryCellJoiningItsMesh) {
  convert("keys", {"--keys", "--datum", "tokyo"});
  const Layer area = dump("keys/L03_62M_47.mif", "L03_62M_47");
  const Layer cell = dump("keys/L03_62M_47_2.mif", "L03_62M_47_2");

  for (const Layer* layer : {&area, &cell}) EXPECT_EQ(layer->header.at("datum"), "Tokyo");
  ASSERT_GE(area.fields.size(), 2u);
  EXPECT_EQ(std::vector(area.fields.begin(), area.fields.begin() + 3),
            (std::vector<std::string>{"mesh String 8", "admin String 5", "A Integer 0"}));
  EXPECT_EQ(area.fields.size(), 2u + kSampleItemCount);
  EXPECT_EQ(cell.fields, (std::vector<std::string>{"mesh String 10", "code String 2"}));

  // The area features' keys: the records' bytes 6-13 and 14-18.
  const std::vector<std::string> records = mesh_records(file_bytes(sample_file()));
  ASSERT_EQ(area.values.size(), records.size());
  std::set<std::string> meshes;
  for (std::size_t r = 0; r < records.size(); ++r) {
    ASSERT_EQ(area.values[r].size(), 2u + kSampleItemCount);
    EXPECT_EQ(area.values[r][0], records[r].substr(5, 8)) << "record " << r + 1;
    EXPECT_EQ(area.values[r][1], records[r].substr(13, 5)) << "record " << r + 1;
    meshes.insert(area.values[r][0]);
  }

  // Every cell joins the area feature of its mesh on its key's first 8 characters, and its
  // last two are its row and column in the record's cell block.
  std::vector<std::string> keys;
  for (const std::string& record : records) {
    const std::string_view codes = cell_block(record, kSampleItemCount);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] != 'F') {
        keys.push_back(record.substr(5, 8) + std::to_string(i / 10) + std::to_string(i % 10));
      }
    }
  }
  ASSERT_EQ(cell.values.size(), keys.size());
  std::size_t joined = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(cell.values[i][0], keys[i]) << "cell " << i + 1;
    joined += meshes.contains(cell.values[i][0].substr(0, 8));
  }
  EXPECT_EQ(joined, keys.size());
  EXPECT_GT(joined, records.size());
}

// The keyed MIF layers hold the --format layers' fields and values, feature for feature;
// --keys with --format writes what --format writes alone.
TEST_F(KeysReadByGdal, HoldTheFieldsAndValuesOfTheGdalLayers) {
  if (!ZUBRIK_GDAL_BUILT_IN) GTEST_SKIP() << "this zubrik01 is built without GDAL";
  convert("keys", {"--keys", "--datum", "tokyo"});
  convert("gis", {"--datum", "tokyo", "--format", "GPKG"});
  convert("gis_keys", {"--keys", "--datum", "tokyo", "--format", "GPKG"});
  const std::pair<std::string, std::string> layers[] = {{"L03_62M_47.mif", "area"},
                                                        {"L03_62M_47_2.mif", "cell"}};
  for (const auto& [mif, gis_layer] : layers) {
    SCOPED_TRACE(gis_layer);
    const Layer keyed = dump("keys/" + mif, mif.substr(0, mif.size() - 4));
    const Layer gis = dump("gis/L03_62M_47.gpkg", gis_layer);
    const Layer gis_keyed = dump("gis_keys/L03_62M_47.gpkg", gis_layer);
    ASSERT_EQ(keyed.fields.size(), gis.fields.size());
    for (std::size_t i = 0; i < gis.fields.size(); ++i) {
      // The names and types; an Integer's width is the driver's own.
      EXPECT_EQ(keyed.fields[i].substr(0, keyed.fields[i].rfind(' ')),
                gis.fields[i].substr(0, gis.fields[i].rfind(' ')));
      if (keyed.fields[i].find(" String ") != std::string::npos) {
        EXPECT_EQ(keyed.fields[i], gis.fields[i]);
      }
    }
    EXPECT_EQ(keyed.values, gis.values);
    EXPECT_EQ(gis_keyed.fields, gis.fields);
    EXPECT_EQ(gis_keyed.values, gis.values);
  }
}

// --keys on every core: the prologue writes the keyed headers, the ranges the keyed rows at
// the places the sizing pass found for them.
TEST(KeysOnEveryCore, AsOnOneThread) {
  ScratchFolder folder;
  const fs::path made = folder / "generated.txt";
  const ProgramResult generated =
      run_program(folder, {ZUBRIK_MESH_FILE_GENERATOR, "1", made.string()}, "");
  ASSERT_EQ(generated.exit_code, 0) << generated.standard_error;
  const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {"plain", {"--jobs", "1"}},
      {"one", {"--jobs", "1", "--keys"}},
      {"every", {"--jobs", "15", "--keys"}},
      {"every_unbuffered", {"--jobs", "15", "--keys", "--unbuffered"}},
  };
  for (const auto& [in, options] : runs) {
    fs::create_directories(folder / in);
    fs::copy_file(made, folder / in / "kanto.txt");
    std::vector<std::string> command{ZUBRIK_BINARY, "--quiet"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(in + "/kanto.txt");
    const ProgramResult result = run_program(folder, command, "", std::chrono::seconds(120));
    ASSERT_EQ(result.exit_code, 0) << in << ": " << result.standard_error;
    EXPECT_EQ(result.standard_error, "") << in;
  }
  for (const std::string& ending : kOutputEndings) {
    const std::string one = file_bytes(folder / "one" / ("kanto" + ending));
    EXPECT_GT(one.size(), file_bytes(folder / "plain" / ("kanto" + ending)).size()) << ending;
    EXPECT_TRUE(file_bytes(folder / "every" / ("kanto" + ending)) == one) << ending;
    EXPECT_TRUE(file_bytes(folder / "every_unbuffered" / ("kanto" + ending)) == one) << ending;
  }
}

}  // namespace
}  // namespace zubrik::e2e
