// --datum: the command line's layers name the datum in their CoordSys lines, and GDAL's
// MapInfo driver reads them back on that datum. Every other byte is the console's.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

namespace fs = std::filesystem;

// Each ending is appended to the base name, so "_2.mif" gives L03_62M_47_2.mif.
const std::vector<std::string> kOutputEndings{".mif", ".mid", "_2.mif", "_2.mid"};
// The line end is part of the text, so a replacement must bring its own CR LF.
constexpr std::string_view kUnnamedLine = "CoordSys Earth Projection 1, 0\r\n";

// The word is both the --datum argument and the test's name suffix, so it must stay valid in a
// GoogleTest name.
struct DatumCase {
  std::string word;
  std::string coordinate_system_line;
  std::string datum_read;  // the DATUM of the SRS ogrinfo reports
};
void PrintTo(const DatumCase& param, std::ostream* out) { *out << param.word; }

class DatumNamed : public ::testing::TestWithParam<DatumCase> {};

TEST_P(DatumNamed, InBothLayersAndReadBackByGdal) {
  ScratchFolder folder;
  // A folder per run lets both use the same base name without meeting each other's outputs.
  for (const std::string folder_name : {"named", "unnamed"}) {
    fs::create_directories(folder / folder_name);
    fs::copy_file(sample_file(), folder / (folder_name + "/L03_62M_47.txt"));
  }
  const ProgramResult named = run_program(
      folder, {ZUBRIK_BINARY, "--quiet", "--datum", GetParam().word, "named/L03_62M_47.txt"}, "");
  ASSERT_EQ(named.exit_code, 0) << named.standard_error;
  const ProgramResult unnamed =
      run_program(folder, {ZUBRIK_BINARY, "--quiet", "unnamed/L03_62M_47.txt"}, "");
  ASSERT_EQ(unnamed.exit_code, 0) << unnamed.standard_error;

  // Each output is the one without a datum, its CoordSys line apart.
  for (const std::string& ending : kOutputEndings) {
    std::string expected = file_bytes(folder / ("unnamed/L03_62M_47" + ending));
    const std::size_t line = expected.find(kUnnamedLine);
    // This holds for "_2.mif" too; the .mid files have no such line and must match unchanged.
    if (ending.ends_with(".mif")) {
      ASSERT_NE(line, std::string::npos) << ending;
      expected.replace(line, kUnnamedLine.size(), GetParam().coordinate_system_line);
    }
    // Comparing inside EXPECT_TRUE keeps whole files out of a failure message.
    EXPECT_TRUE(file_bytes(folder / ("named/L03_62M_47" + ending)) == expected) << ending;
  }

  // The skip leaves the test here, after the byte comparisons, so those still count without GDAL.
  if (!find_on_path("ogrinfo"))
    GTEST_SKIP() << "ogrinfo (GDAL, Debian package gdal-bin) is not on PATH";
  for (const std::string layer : {"L03_62M_47", "L03_62M_47_2"}) {
    const ProgramResult summary =
        run_program(folder, {"ogrinfo", "-ro", "-so", "named/" + layer + ".mif", layer}, "");
    ASSERT_EQ(summary.exit_code, 0) << summary.standard_error;
    // Both quotes are in the search text: DATUM["Tokyo" followed by a quote cannot match a longer
    // name that merely begins with Tokyo.
    EXPECT_NE(summary.standard_output.find("DATUM[\"" + GetParam().datum_read + "\""),
              std::string::npos)
        << layer << ":\n"
        << summary.standard_output;
  }
}

// The word names each instance, as in Datums/DatumNamed.InBothLayersAndReadBackByGdal/tokyo.
INSTANTIATE_TEST_SUITE_P(
    Datums, DatumNamed,
    ::testing::Values(DatumCase{"tokyo", "CoordSys Earth Projection 1, 97\r\n", "Tokyo"},
                      DatumCase{"jgd2000", "CoordSys Earth Projection 1, 152\r\n", "JGD2000"}),
    [](const auto& info) { return info.param.word; });

}  // namespace
}  // namespace zubrik::e2e
