// GDAL's MapInfo driver as the real client of both layers: a conversion of the bundled
// sample must read back with the features, column types and values the sample holds.
// GDAL warns that each integer item is "parsed incompletely" (the blank that follows
// its digits); the values are what counts, not the warnings.
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

const std::string kAreaColumns = "ABCDEFGHIJKLMNO";  // one per item of the sample

// One feature of ogrinfo's listing: its "  NAME (TYPE) = VALUE" lines and its geometry.
struct Feature {
  std::map<std::string, std::string> values;
  std::string geometry;
};

std::string value_of(const Feature& feature, const std::string& column) {
  const auto value = feature.values.find(column);
  return value == feature.values.end() ? "(no value)" : value->second;
}

// ogrinfo -al: the layer summary, then one "OGRFeature(layer):fid" block per feature.
struct Listing {
  std::string summary;
  std::vector<Feature> features;
};

Listing parse_listing(const std::string& text) {
  Listing listing;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t end = text.find('\n', position);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + position, end - position);
    position = end + 1;

    if (line.rfind("OGRFeature(", 0) == 0) {
      listing.features.emplace_back();
    } else if (listing.features.empty()) {
      listing.summary.append(line).append("\n");
    } else if (line.rfind("  POLYGON", 0) == 0 || line.rfind("  MULTIPOLYGON", 0) == 0) {
      listing.features.back().geometry = std::string(line.substr(2));
    } else if (const std::size_t open = line.find(" ("), equals = line.find(") = ");
               line.rfind("  ", 0) == 0 && open != std::string_view::npos &&
               equals != std::string_view::npos) {
      listing.features.back().values[std::string(line.substr(2, open - 2))] =
          std::string(line.substr(equals + 4));
    }
  }
  return listing;
}

class GdalReader : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!find_on_path("ogrinfo"))
      GTEST_SKIP() << "ogrinfo (GDAL, Debian package gdal-bin) is not on PATH";
    sample_ = file_bytes(sample_file());
    std::filesystem::copy_file(sample_file(), folder_ / "L03_62M_47.txt");
    const ProgramResult conversion = run_converter(folder_, "L03_62M_47\n15\n\n");
    ASSERT_EQ(conversion.exit_code, 0) << conversion.standard_output;
  }

  Listing read_layer(const std::vector<std::string>& arguments) {
    const ProgramResult result = run_program(folder_, arguments, "");
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    return parse_listing(result.standard_output);
  }

  ScratchFolder folder_;
  std::string sample_;
};

TEST_F(GdalReader, AreaLayerHasOneIntegerFeaturePerRecordWithItsAreas) {
  const std::vector<std::string> records = mesh_records(sample_);
  ASSERT_EQ(records.size(), 100u);

  const Listing layer = read_layer({"ogrinfo", "-ro", "-al", "L03_62M_47.mif"});

  EXPECT_NE(layer.summary.find("\nFeature Count: 100\n"), std::string::npos) << layer.summary;
  for (const char column : kAreaColumns) {
    EXPECT_NE(layer.summary.find("\n" + std::string(1, column) + ": Integer ("), std::string::npos)
        << "column " << column << " in\n"
        << layer.summary;
  }
  // The 100 squares tile second-level mesh 392725: 127.625 to 127.75 E, 26 1/6 to 26.25 N.
  EXPECT_NE(layer.summary.find("Extent: (127.625000, 26.166667) - (127.750000, 26.250000)"),
            std::string::npos)
      << layer.summary;

  ASSERT_EQ(layer.features.size(), records.size());
  EXPECT_EQ(layer.features.front().geometry,
            "POLYGON ((127.625 26.16666667,127.6375 26.16666667,127.6375 26.175,127.625 26.175,"
            "127.625 26.16666667))");
  // Every value as the sample's own fields give it (7 bytes each from byte 19).
  for (std::size_t r = 0; r < records.size(); ++r) {
    for (std::size_t item = 0; item < kAreaColumns.size(); ++item) {
      const std::string field = records[r].substr(18 + 7 * item, 7);
      EXPECT_EQ(value_of(layer.features[r], std::string(1, kAreaColumns[item])),
                std::to_string(std::atol(field.c_str())))
          << "record " << r + 1 << ", item " << item + 1;
    }
  }
}

TEST_F(GdalReader, CellLayerHasOneStringFeaturePerLandCellInRecordOrder) {
  std::vector<std::string> land_codes;
  for (const std::string& record : mesh_records(sample_)) {
    for (const char code : cell_block(record, kSampleItemCount)) {
      if (code != 'F') land_codes.emplace_back(1, code);
    }
  }
  ASSERT_FALSE(land_codes.empty());

  // Without geometries: seven thousand squares would only slow the listing down.
  const Listing layer = read_layer({"ogrinfo", "-ro", "-al", "-geom=NO", "L03_62M_47_2.mif"});

  EXPECT_NE(layer.summary.find("\nFeature Count: " + std::to_string(land_codes.size()) + "\n"),
            std::string::npos)
      << layer.summary;
  EXPECT_NE(layer.summary.find("\ncode: String ("), std::string::npos) << layer.summary;
  std::vector<std::string> read_codes;
  for (const Feature& feature : layer.features) read_codes.push_back(value_of(feature, "code"));
  EXPECT_EQ(read_codes, land_codes);
}

TEST_F(GdalReader, FirstLandCellReadsAsItsSquare) {
  const Listing layer = read_layer({"ogrinfo", "-ro", "-al", "-fid", "1", "L03_62M_47_2.mif"});

  ASSERT_EQ(layer.features.size(), 1u);
  // The first land cell of the sample: record 4 (mesh 39272503), row 0, column 3.
  EXPECT_EQ(
      layer.features[0].geometry,
      "POLYGON ((127.66625 26.16666667,127.6675 26.16666667,127.6675 26.1675,127.66625 26.1675,"
      "127.66625 26.16666667))");
}

}  // namespace
}  // namespace zubrik::e2e
