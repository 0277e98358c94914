// --into NAME: every FILE into one pair of layers. The layers must be byte for byte what
// the console writes for one file holding the first file's header line and then every
// file's records, each file mended as the command line mends it alone; a set that fails
// anywhere leaves nothing under NAME.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kOutputEndings{".mif", ".mid", "_2.mif", "_2.mid"};

// The header line mesh_file() writes: no unified layout, so the count comes from the
// records' one length.
constexpr std::string_view kHeaderLine =
    "L03-b \x93\x79\x92\x6e\x97\x98\x97\x70\x8d\xd7\x95\xaa\x83\x81\x83\x62\x83\x56\x83\x85";

ProgramResult run_command_line(const ScratchFolder& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {ZUBRIK_BINARY, "--quiet"});
  return run_program(folder, arguments, "", std::chrono::seconds(60));
}

std::vector<std::string> sample_records() { return mesh_records(file_bytes(sample_file())); }

std::vector<std::string> part(const std::vector<std::string>& records, std::size_t from,
                              std::size_t to) {
  return {records.begin() + static_cast<std::ptrdiff_t>(from),
          records.begin() + static_cast<std::ptrdiff_t>(to)};
}

// Lines joined with `line_end` after each, the last one's left out when `last_ended` is
// false.
std::string lines_of(const std::vector<std::string>& lines, std::string_view line_end,
                     bool last_ended = true) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bytes += lines[i];
    if (last_ended || i + 1 < lines.size()) bytes += line_end;
  }
  return bytes;
}

std::vector<std::string> with_header(std::vector<std::string> records) {
  records.insert(records.begin(), std::string(kHeaderLine));
  return records;
}

// The files of the set in the folder, and what one file of them joined holds.
struct SetFiles {
  std::vector<std::string> names;
  std::string joined;
};

// Three files of the sample's records, each mended otherwise by the command line: CR LF
// with a last line that has no line end, no header line and a final 0x1A, LF alone.
SetFiles three_files(const ScratchFolder& folder) {
  const std::vector<std::string> records = sample_records();
  write_file_bytes(folder / "a.txt", lines_of(with_header(part(records, 0, 40)), "\r\n", false));
  write_file_bytes(folder / "b.txt", lines_of(part(records, 40, 70), "\r\n") + "\x1a");
  write_file_bytes(folder / "c.txt", lines_of(with_header(part(records, 70, 100)), "\n"));
  return {{"a.txt", "b.txt", "c.txt"}, mesh_file(records)};
}

void expect_same_outputs(const ScratchFolder& folder, const std::string& base,
                         const std::string& expected_base) {
  for (const std::string& ending : kOutputEndings) {
    const std::string converted = file_bytes(folder / (base + ending));
    EXPECT_FALSE(converted.empty()) << base + ending;
    EXPECT_TRUE(converted == file_bytes(folder / (expected_base + ending)))
        << base + ending << " differs from " << expected_base + ending;
  }
}

TEST(Into, LayersAreTheConsolesOfTheFilesJoined) {
  ScratchFolder folder;
  const SetFiles set = three_files(folder);
  fs::create_directories(folder / "joined");
  write_file_bytes(folder / "joined/all.txt", set.joined);
  const ProgramResult console = run_program(
      folder, {ZUBRIK_BINARY}, "joined/all\n" + std::to_string(kSampleItemCount) + "\n\n",
      std::chrono::seconds(120));
  ASSERT_EQ(console.exit_code, 0);

  fs::create_directories(folder / "out");
  std::vector<std::string> arguments{"--into", "out/all"};
  arguments.insert(arguments.end(), set.names.begin(), set.names.end());
  const ProgramResult result = run_command_line(folder, arguments);
  ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_error, "");
  expect_same_outputs(folder, "out/all", "joined/all");
  // Nothing beside NAME's four outputs: no temporary file left.
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder / "out"))
    written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"all.mid", "all.mif", "all_2.mid", "all_2.mif"}));
}

// The options of the layers (the keys, the datum) shape the set's layers as they shape
// the joined file's.
TEST(Into, KeysAndDatumAreTheJoinedFilesToo) {
  ScratchFolder folder;
  const SetFiles set = three_files(folder);
  fs::create_directories(folder / "joined");
  write_file_bytes(folder / "joined/all.txt", set.joined);
  const std::vector<std::string> layer_options{"--quiet", "--keys", "--datum", "jgd2000"};
  std::vector<std::string> joined = layer_options;
  joined.push_back("joined/all.txt");
  ASSERT_EQ(run_command_line(folder, joined).exit_code, 0);
  std::vector<std::string> into = layer_options;
  into.insert(into.end(), {"--into", "all"});
  into.insert(into.end(), set.names.begin(), set.names.end());
  const ProgramResult result = run_command_line(folder, into);
  ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  expect_same_outputs(folder, "all", "joined/all");
  EXPECT_NE(file_bytes(folder / "all.mif").find("  mesh char(8)\r\n"), std::string::npos);
}

// The summary counts the files of the set, with their records.
TEST(Into, SummaryCountsTheFilesOfTheSet) {
  ScratchFolder folder;
  const SetFiles set = three_files(folder);
  const ProgramResult result = run_program(
      folder, {ZUBRIK_BINARY, "--into", "all", "a.txt", "b.txt", "c.txt"}, "",
      std::chrono::seconds(60));
  ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_TRUE(result.standard_error.starts_with(
      "zubrik01: 3 files converted, 0 failed; 100 records, 7395 cells, "))
      << result.standard_error;
}

TEST(Into, FilesOfOtherItemCountsAreAUsageError) {
  ScratchFolder folder;
  const std::vector<std::string> records = sample_records();
  write_file_bytes(folder / "a.txt", mesh_file(part(records, 0, 10)));
  write_file_bytes(folder / "b.txt",
                   mesh_file({record_bytes({"53394611", std::vector<std::int32_t>(14, 1), cell_codes('1')})}));
  write_file_bytes(folder / "c.txt", mesh_file(part(records, 10, 20)));
  const ProgramResult result =
      run_command_line(folder, {"--into", "all", "a.txt", "b.txt", "c.txt"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.standard_error,
            "zubrik01: --into needs files of one item count, and these differ: 'a.txt' and "
            "'c.txt' have 15 items; 'b.txt' has 14 items\n"
            "Try 'zubrik01 --help' for more information.\n");
  EXPECT_EQ(folder.file_names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

// NAME's outputs may not be any of the files, however it is reached; nor may a file be
// named twice.
TEST(Into, OutputsThatWouldBeAnInputAreAUsageError) {
  ScratchFolder folder;
  write_file_bytes(folder / "a.txt", file_bytes(sample_file()));
  write_file_bytes(folder / "all.mif", file_bytes(sample_file()));
  fs::create_symlink("all.mif", folder / "x.txt");
  const ProgramResult linked =
      run_command_line(folder, {"--replace", "--into", "all", "a.txt", "x.txt"});
  EXPECT_EQ(linked.exit_code, 2);
  EXPECT_EQ(linked.standard_error,
            "zubrik01: --into would write 'all.mif' in place of the file 'x.txt'\n"
            "Try 'zubrik01 --help' for more information.\n");

  const ProgramResult twice = run_command_line(folder, {"--into", "set", "a.txt", "./a.txt"});
  EXPECT_EQ(twice.exit_code, 2);
  EXPECT_EQ(twice.standard_error,
            "zubrik01: the file './a.txt' is named twice\n"
            "Try 'zubrik01 --help' for more information.\n");
  EXPECT_EQ(folder.file_names(), (std::vector<std::string>{"a.txt", "all.mif", "x.txt"}));
}

// A set that fails at one of its files, the second of three: one line naming that file,
// exit status 1, and nothing under NAME: neither a new output nor, for an earlier one, a
// change.
struct FailingSetCase {
  std::string what;
  std::vector<std::string> options;  // before --into
  bool earlier_outputs = false;      // NAME's four outputs there before, holding "earlier"
  std::string line_start;            // of standard error
  std::string line_end;
};

class IntoFailingSet : public testing::TestWithParam<FailingSetCase> {};

TEST_P(IntoFailingSet, LeavesNothingUnderName) {
  const FailingSetCase& c = GetParam();
  ScratchFolder folder;
  const std::vector<std::string> records = sample_records();
  std::vector<std::string> first = part(records, 0, 50);
  if (c.what == "an overflowing last value") {
    first.back().replace(18, 7, "  1E+10");  // the set's 50th record, a.txt's last
    write_file_bytes(folder / "b.txt", mesh_file(part(records, 50, 60)));
  }
  write_file_bytes(folder / "a.txt", mesh_file(first));
  if (c.what == "an overflowing value") {
    std::vector<std::string> bad = part(records, 50, 60);
    bad[0].replace(18, 7, "  1E+10");  // its first record: the set's 51st
    write_file_bytes(folder / "b.txt", mesh_file(bad));
  } else if (c.what == "LF and CR LF lines") {
    write_file_bytes(folder / "b.txt", lines_of(with_header(part(records, 50, 52)), "\n") +
                                           lines_of(part(records, 52, 54), "\r\n"));
  }  // "missing": no b.txt
  write_file_bytes(folder / "c.txt", mesh_file(part(records, 60, 100)));
  if (c.earlier_outputs) {
    for (const std::string& ending : kOutputEndings) write_file_bytes(folder / ("all" + ending), "earlier");
  }
  std::vector<std::string> arguments = c.options;
  arguments.insert(arguments.end(), {"--into", "all", "a.txt", "b.txt", "c.txt"});
  const ProgramResult result = run_command_line(folder, arguments);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.standard_error.starts_with(c.line_start)) << result.standard_error;
  EXPECT_TRUE(result.standard_error.ends_with(c.line_end)) << result.standard_error;
  EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1);
  std::vector<std::string> expected{"a.txt", "c.txt"};
  if (c.what != "missing") expected.push_back("b.txt");
  if (c.earlier_outputs) {
    expected.insert(expected.end(), {"all.mid", "all.mif", "all_2.mid", "all_2.mif"});
    for (const std::string& ending : kOutputEndings)
      EXPECT_EQ(file_bytes(folder / ("all" + ending)), "earlier");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.file_names(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, IntoFailingSet,
    testing::Values(
        FailingSetCase{"missing", {}, false, "b.txt: error 63 at step 15: ",
                       "; no output was written\n"},
        FailingSetCase{"an overflowing value", {}, false, "b.txt: error 6 at step 75: ",
                       "; no output was written\n"},
        FailingSetCase{"an overflowing last value", {}, false, "a.txt: error 6 at step 75: ",
                       "; no output was written\n"},
        FailingSetCase{"an overflowing value", {"--replace"}, true, "b.txt: error 6 at step 75: ",
                       "; no output was written; any earlier ones are as they were\n"},
        FailingSetCase{"LF and CR LF lines", {"--replace"}, true,
                       "b.txt: not converted: its lines end both", "\n"},
        FailingSetCase{"an overflowing value", {}, true, "a.txt: not converted: all.mif exists",
                       "; --replace replaces it, so nothing was written\n"}),
    [](const auto& info) {
      std::string name = info.param.what + (info.param.earlier_outputs ? " over earlier" : "") +
                         (info.param.options.empty() ? "" : " replacing");
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Killed (the program and its worker) while it writes its temporary files: whatever of
// them is left, no output under NAME.
TEST(Into, KilledSetLeavesNoOutputUnderName) {
  ScratchFolder folder;
  const std::vector<std::string> records = sample_records();
  std::vector<std::string> many;
  for (int copy = 0; copy < 30; ++copy) many.insert(many.end(), records.begin(), records.end());
  write_file_bytes(folder / "a.txt", mesh_file(many));
  write_file_bytes(folder / "b.txt", mesh_file(many));
  // In a process group of its own (bash's set -m), killed as soon as a temporary file
  // shows.
  const std::string script =
      "set -m; \"$0\" --quiet --unbuffered --into all a.txt b.txt & "
      "until ls -a | grep -q zubrik; do sleep 0.01; done; kill -KILL -- -$!; wait $!; echo $?";
  const ProgramResult result =
      run_program(folder, {"bash", "-c", script, ZUBRIK_BINARY}, "", std::chrono::seconds(60));
  EXPECT_EQ(result.standard_output, "137\n") << result.standard_error;
  for (const std::string& ending : kOutputEndings) {
    EXPECT_FALSE(fs::exists(folder / ("all" + ending))) << ending;
  }
}

// --format GPKG: one dataset holding the two layers, their features those of the files
// joined, in order.
TEST(Into, OneDatasetOfTheFilesJoined) {
  if (!ZUBRIK_GDAL_BUILT_IN) GTEST_SKIP() << "this zubrik01 is built without GDAL";
  if (!find_on_path("ogrinfo"))
    GTEST_SKIP() << "ogrinfo (GDAL, Debian package gdal-bin) is not on PATH";
  ScratchFolder folder;
  const SetFiles set = three_files(folder);
  fs::create_directories(folder / "joined");
  write_file_bytes(folder / "joined/all.txt", set.joined);
  const std::vector<std::string> format{"--datum", "tokyo", "--format", "GPKG"};
  std::vector<std::string> joined = format;
  joined.push_back("joined/all.txt");
  ASSERT_EQ(run_command_line(folder, joined).exit_code, 0);
  std::vector<std::string> into = format;
  into.insert(into.end(), {"--into", "all", "a.txt", "b.txt", "c.txt"});
  const ProgramResult result = run_command_line(folder, into);
  ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(folder.file_names(),
            (std::vector<std::string>{"a.txt", "all.gpkg", "b.txt", "c.txt", "joined"}));
  for (const std::string layer : {"area", "cell"}) {
    const ProgramResult expected =
        run_program(folder, {"ogrinfo", "-ro", "-al", "-q", "joined/all.gpkg", layer}, "");
    const ProgramResult read = run_program(folder, {"ogrinfo", "-ro", "-al", "-q", "all.gpkg", layer}, "");
    ASSERT_EQ(read.exit_code, 0) << read.standard_error;
    EXPECT_NE(read.standard_output.find("OGRFeature(" + layer + "):1\n"), std::string::npos);
    EXPECT_TRUE(read.standard_output == expected.standard_output) << layer << " differs";
  }
  const ProgramResult counted = run_program(folder, {"ogrinfo", "-ro", "-so", "all.gpkg", "area"}, "");
  EXPECT_NE(counted.standard_output.find("Feature Count: 100\n"), std::string::npos)
      << counted.standard_output;
}

}  // namespace
}  // namespace zubrik::e2e
