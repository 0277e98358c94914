// The command line as a script runs it: `zubrik01 [OPTIONS] FILE.txt...`. Every file it
// converts must be byte for byte what the console run writes for the same answers; a file
// it refuses must leave nothing behind; failures come as one line each on standard error
// and in the exit status.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the real program on files in a scratch folder and checks its exit status, its standard
// streams and the files it leaves. The console run is the reference: run_console_on converts a
// copy of the same bytes in the subfolder "console", and expect_same_outputs_as_console compares
// the command line's outputs with those. Inputs are the sample file, generated files cut short by
// first_records, or small files put together from record. Each test has a scratch folder of its
// own, so outputs of one cannot get in the way of another.
const std::vector<std::string> kOutputEndings{".mif", ".mid", "_2.mif", "_2.mid"};

// Without the summary line, so that standard error holds only the files' own lines.
ProgramResult run_command_line(const ScratchFolder& folder, std::vector<std::string> arguments,
                               bool quiet = true) {
  // Both insertions go to the front, so the program's path must come second: the result is the
  // program, --quiet, then the test's own arguments. The vector is a copy, and the caller's list
  // stays as it was.
  if (quiet) arguments.insert(arguments.begin(), "--quiet");
  arguments.insert(arguments.begin(), ZUBRIK_BINARY);
  return run_program(folder, arguments, "", std::chrono::seconds(60));
}

// The console's run on a copy of the same bytes in the folder "console", answered
// "console/NAME", the item count and Enter.
void run_console_on(const ScratchFolder& folder, const std::string& name, std::string_view bytes,
                    int items) {
  // An existing folder is no error here, so a test can call this once for each file of a batch.
  fs::create_directories(folder / "console");
  write_file_bytes(folder / ("console/" + name + ".txt"), bytes);
  const ProgramResult console = run_program(
      folder, {ZUBRIK_BINARY}, "console/" + name + "\n" + std::to_string(items) + "\n\n",
      std::chrono::seconds(120));
  // A fatal assertion needs a function that returns void, and it leaves only this helper: the
  // calling test still goes on to its own run.
  ASSERT_EQ(console.exit_code, 0);
  // The exit status alone is not taken as proof of a conversion; each of the four files must
  // exist, and the console's own output is shown when one does not.
  for (const std::string& ending : kOutputEndings) {
    ASSERT_TRUE(fs::exists(folder / ("console/" + name + ending))) << console.standard_output;
  }
}

// The four outputs of `base` (relative to the work folder) against the console's.
void expect_same_outputs_as_console(const ScratchFolder& folder, const std::string& base,
                                    const std::string& name) {
  for (const std::string& ending : kOutputEndings) {
    const std::string converted = file_bytes(folder / (base + ending));
    // Without this check two empty files would pass as equal.
    EXPECT_FALSE(converted.empty()) << base + ending;
    // Comparing inside EXPECT_TRUE keeps the contents of both files out of the failure message,
    // which names just the file.
    EXPECT_TRUE(converted == file_bytes(folder / ("console/" + name + ending)))
        << base + ending << " differs from the console's";
  }
}

// "H  " and the fixed fields of the unified layout: agency, data code, kind 4, year, the
// line width and the line count.
std::string unified_header(int line_width, int line_count) {
  // The number must fit its field: with more digits than `width` the unsigned subtraction wraps
  // around and the string constructor throws.
  auto right = [](int value, std::size_t width) {
    std::string text = std::to_string(value);
    return std::string(width - text.size(), ' ') + text;
  };
  // The fields take 3, 10, 10, 2, 4, 4 and 8 bytes, 41 in all, so the line width stands in bytes
  // 30-33 and the line count in bytes 34-41. first_records relies on that last place.
  return "H  " + std::string("KOKUDO    ") + "L03-51M   " + " 4" + "1976" + right(line_width, 4) +
         right(line_count, 8);
}

// A record for `items` area items of mesh 5339-46-xy.
std::string record(int items, int x = 1, int y = 1) {
  // The y digit goes before the x digit: record(9, 2) has x = 2 and y = 1, so its mesh code is
  // 53394612. Records of one file are given different x values to keep their meshes distinct.
  return record_bytes({"533946" + std::to_string(y) + std::to_string(x),
                       std::vector<std::int32_t>(static_cast<std::size_t>(items), 100),
                       cell_codes('1', {{0, 0, 'F'}, {9, 9, '7'}})});
}

// A file of the unified layout: its header line, then the records, CR LF, a final 0x1A.
std::string unified_file(const std::string& header, const std::vector<std::string>& records) {
  // The header is a line too, so a header that agrees with its file counts the records plus one:
  // two records go with a line count of 3. The final 0x1A follows the last CR LF and is not
  // counted.
  std::string bytes = header + "\r\n";
  for (const std::string& line : records) bytes += line + "\r\n";
  return bytes + "\x1a";
}

std::string header_for(int items, int line_count) {
  // Each item adds 7 bytes to the 125 that do not depend on the count: 15 items make a line of 230
  // bytes, 16 items one of 237. The refusal cases below expect these same lengths in the program's
  // messages.
  return unified_header(7 * items + 125, line_count);
}

// The generator's file cut to its header and first `records` records, the header's line
// count made to match, so that the console runs stay short.
std::string first_records(std::string_view file, std::size_t records) {
  std::string bytes;
  std::size_t start = 0;
  for (std::size_t line = 0; line <= records; ++line) {
    const std::size_t end = file.find("\r\n", start);
    if (end == std::string_view::npos) break;
    bytes += std::string(file.substr(start, end + 2 - start));
    start = end + 2;
  }
  const std::string count = std::to_string(records + 1);
  // Offset 33 counts from zero. The new count is padded to the same 8 bytes, for example five
  // spaces and "301", so the header keeps its length and the records after it do not move.
  bytes.replace(33, 8, std::string(8 - count.size(), ' ') + count);  // bytes 34-41
  return bytes + "\x1a";
}

// ---- the sample and generated files, byte for byte the console's ------------------------

class SampleThroughTheCommandLine : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(SampleThroughTheCommandLine, WritesTheConsolesFourFiles) {
  ScratchFolder folder;
  const std::string sample = file_bytes(sample_file());
  run_console_on(folder, std::string(kBaseName), sample, kSampleItemCount);
  fs::create_directories(folder / "data");
  write_file_bytes(folder / "data/L03_62M_47.txt", sample);

  std::vector<std::string> arguments = GetParam();
  arguments.push_back("data/L03_62M_47.txt");  // the outputs land beside the input
  // Without --quiet, since the summary line is checked below.
  const ProgramResult result = run_command_line(folder, arguments, false);
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_output, "");
  expect_same_outputs_as_console(folder, "data/L03_62M_47", std::string(kBaseName));

  // The summary counts what the run wrote: the records, the cell layer's rows, the bytes.
  std::uint64_t bytes = 0;
  for (const std::string& ending : kOutputEndings) {
    bytes += file_bytes(folder / ("data/L03_62M_47" + ending)).size();
  }
  const std::string cell_rows = file_bytes(folder / "data/L03_62M_47_2.mid");
  // Each row of the cell layer ends in a line feed and the closing 0x1A does not, so line feeds
  // count the cells. The byte total above does include the 0x1A of each file.
  const auto cells = std::count(cell_rows.begin(), cell_rows.end(), '\n');
  // The expected text stops at "bytes in " because the time that follows differs from run to run.
  const std::string counts =
      "100 records, " + std::to_string(cells) + " cells, " + std::to_string(bytes) + " bytes in ";
  EXPECT_TRUE(result.standard_error.starts_with("zubrik01: 1 file converted, 0 failed; " + counts))
      << result.standard_error << "expected: " << counts;
  // A single line feed means the summary stands alone, with no line about the file itself.
  EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1);
}

// None of these options may change a byte of the outputs. The item count is left to the program in
// two cases and given as 15 in the others, once as a separate argument and once after "=".
INSTANTIATE_TEST_SUITE_P(
    Options, SampleThroughTheCommandLine,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--unbuffered"},
                      std::vector<std::string>{"--items", "15"},
                      std::vector<std::string>{"--items=15", "--trust-items", "--jobs", "1"}));

TEST(CommandLine, ABatchOfGeneratedFilesEachAsTheConsoleWritesIt) {
  struct Generated {
    std::string name;
    int items;
    int from;  // the generator's first-level mesh
  };
  // The three item counts differ, so a count found for one file and used for the next would show
  // up as wrong outputs.
  const std::vector<Generated> files{{"kanto_a", 15, 0}, {"kanto_b", 16, 1}, {"kanto_c", 3, 2}};
  ScratchFolder folder;
  std::vector<std::string> arguments;
  for (const Generated& file : files) {
    const fs::path path = folder / (file.name + ".txt");
    const ProgramResult made =
        run_program(folder,
                    {ZUBRIK_MESH_FILE_GENERATOR, "--items", std::to_string(file.items), "--from",
                     std::to_string(file.from), "1", path.string()},
                    "");
    ASSERT_EQ(made.exit_code, 0) << made.standard_error;
    const std::string bytes = first_records(file_bytes(path), 300);
    // The shortened bytes replace the generator's file before either run, so the console and the
    // command line read the same input.
    write_file_bytes(path, bytes);
    run_console_on(folder, file.name, bytes, file.items);
    arguments.push_back(file.name + ".txt");
  }
  const ProgramResult result = run_command_line(folder, arguments);  // counts found, not given
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_error, "");
  for (const Generated& file : files) expect_same_outputs_as_console(folder, file.name, file.name);
}

// ---- how the item count is found ---------------------------------------------------------

struct FoundCount {
  std::string what;
  std::string bytes;
  int items;  // what the console is answered
  std::vector<std::string> options;
  // The whole of standard error is compared with this, so the empty default demands silence.
  std::string said = "";  // the file's line on standard error, if any
};
// GoogleTest finds this through the parameter's type, so it must stay in the same namespace. It
// prints the case's name in place of the struct's raw bytes.
void PrintTo(const FoundCount& param, std::ostream* out) { *out << param.what; }

class ItemCountFromTheFile : public ::testing::TestWithParam<FoundCount> {};

TEST_P(ItemCountFromTheFile, ConvertsAsTheConsoleWithThatCount) {
  const FoundCount& found = GetParam();
  ScratchFolder folder;
  // Only the console is told the count. The command line has to reach the same one from the file,
  // or from the options where the case gives them.
  run_console_on(folder, "mesh", found.bytes, found.items);
  write_file_bytes(folder / "mesh.txt", found.bytes);
  std::vector<std::string> arguments = found.options;
  arguments.push_back("mesh.txt");
  const ProgramResult result = run_command_line(folder, arguments);
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_error, found.said);
  expect_same_outputs_as_console(folder, "mesh", "mesh");
}

// A header for 9 items gives a line width of 7 * 9 + 125 = 188. The second case has no unified
// header, so the count of 7 must come from the records. In the short file the header claims 40
// lines against 3 present, which --allow-short turns from a refusal into a notice. In the last
// case the header's width of 237 means 16 items while the records are 230 bytes long, and
// --trust-items makes the given 15 win.
INSTANTIATE_TEST_SUITE_P(
    Files, ItemCountFromTheFile,
    ::testing::Values(
        FoundCount{
            "UnifiedHeader", unified_file(header_for(9, 3), {record(9), record(9, 2)}), 9, {}},
        FoundCount{"HeaderlessRecords", mesh_file({record(7), record(7, 2), record(7, 3)}), 7, {}},
        FoundCount{"ShortFileAllowed",
                   unified_file(header_for(15, 40), {record(15), record(15, 2)}),
                   15,
                   {"--allow-short"},
                   "mesh.txt: converted although the header says 40 lines, the file holds 3\n"},
        FoundCount{"CountTrustedOverTheHeader",
                   unified_file(header_for(16, 3), {record(15), record(15, 2)}),
                   15,
                   {"--items", "15", "--trust-items"}}),
    [](const auto& info) { return info.param.what; });

// ---- files refused before any output is created ------------------------------------------

struct Refusal {
  std::string what;
  std::string bytes;
  std::vector<std::string> options;
  std::vector<std::string> said;  // each in the failure line
};
void PrintTo(const Refusal& param, std::ostream* out) { *out << param.what; }

class RefusedBeforeAnyOutput : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedBeforeAnyOutput, SaysWhyAndCreatesNothing) {
  const Refusal& refusal = GetParam();
  ScratchFolder folder;
  write_file_bytes(folder / "mesh.txt", refusal.bytes);
  std::vector<std::string> arguments = refusal.options;
  arguments.push_back("mesh.txt");
  const ProgramResult result = run_command_line(folder, arguments);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.standard_error.starts_with("mesh.txt: not converted: "))
      << result.standard_error;
  EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1)
      << result.standard_error;
  for (const std::string& text : refusal.said) {
    EXPECT_NE(result.standard_error.find(text), std::string::npos)
        << "\"" << text << "\" not in: " << result.standard_error;
  }
  // The listing must hold the input and nothing else, which also rules out stray files under names
  // other than the four outputs.
  EXPECT_EQ(folder.file_names(), std::vector<std::string>{"mesh.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedBeforeAnyOutput,
    ::testing::Values(Refusal{"WrongItemsAgainstTheHeader",
                              unified_file(header_for(15, 3), {record(15), record(15, 2)}),
                              {"--items", "14"},
                              {"--items 14", "15 items"}},
                      Refusal{"WrongItemsAgainstTheRecords",
                              mesh_file({record(16), record(16, 2)}),
                              {"--items", "15"},
                              {"--items 15", "16 items"}},
                      Refusal{
                          "MixedRecordLengths",
                          mesh_file({record(15), record(16, 2), record(15, 3)}),
                          {},
                          {"230 bytes (2 records: lines 2, 4)", "237 bytes (1 record: line 3)"}},
                      Refusal{"ShorterThanItsHeader",
                              unified_file(header_for(15, 40), {record(15), record(15, 2)}),
                              {},
                              {"the header says 40 lines, the file holds 3", "--allow-short"}},
                      Refusal{"The2006Layout",
                              unified_file(unified_header(120, 2), {std::string(120, '1')}),
                              {},
                              {"this layout is not one the program converts"}},
                      Refusal{"LineEndsOfBothKinds",
                              header_for(15, 4) + "\r\n" + record(15) + "\r\n" + record(15, 2) +
                                  "\n" + record(15, 3) + "\r\n\x1a",
                              {},
                              {"its lines end both in CR or CR LF (line 1) and in LF alone (line "
                               "3)"}}),
    [](const auto& info) { return info.param.what; });

// ---- files read as their CR LF equivalent behind a header line ----------------------------

// The sample's lines: the header line first.
std::vector<std::string> sample_lines(std::string_view sample) {
  std::vector<std::string> lines{std::string(sample.substr(0, sample.find("\r\n")))};
  for (const std::string& line : mesh_records(sample)) lines.push_back(line);
  return lines;
}

// The lines, each ended by `line_end`, then the final 0x1A unless left out.
std::string joined(const std::vector<std::string>& lines, std::string_view line_end,
                   bool end_of_file_byte = true) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + std::string(line_end);
  return end_of_file_byte ? bytes + "\x1a" : bytes;
}

// The sample's lines as a file is made of them.
using LinesToFile = std::string (*)(std::vector<std::string> lines);

std::string as_given(std::vector<std::string> lines) { return joined(lines, "\r\n"); }
std::string without_header_line(std::vector<std::string> lines) {
  lines.erase(lines.begin());
  return joined(lines, "\r\n");
}
std::string line_feed_ends(std::vector<std::string> lines) { return joined(lines, "\n"); }
std::string line_feed_ends_no_end_of_file_byte(std::vector<std::string> lines) {
  return joined(lines, "\n", false);
}
std::string line_feed_ends_no_header_line(std::vector<std::string> lines) {
  lines.erase(lines.begin());
  return joined(lines, "\n");
}
// Cut to the header line and 50 records, the header still saying 101 lines.
std::string cut_short(std::vector<std::string> lines) {
  lines.resize(51);
  return joined(lines, "\r\n");
}
std::string line_feed_ends_cut_short(std::vector<std::string> lines) {
  lines.resize(51);
  return joined(lines, "\n");
}

struct Equivalent {
  std::string what;
  LinesToFile command_lines_file;  // what the command line converts
  LinesToFile consoles_file;       // what the console converts to the same outputs
  std::vector<std::string> options;
  std::string said = "";
};
void PrintTo(const Equivalent& param, std::ostream* out) { *out << param.what; }

class ReadAsItsEquivalent : public ::testing::TestWithParam<Equivalent> {};

// A file without a header line converts every record, and one whose lines end in LF alone
// converts as the same file with CR LF line ends: byte for byte the console's outputs for
// the CR LF file behind a header line.
TEST_P(ReadAsItsEquivalent, WritesTheConsolesFourFilesForIt) {
  const Equivalent& equivalent = GetParam();
  ScratchFolder folder;
  const std::vector<std::string> lines = sample_lines(file_bytes(sample_file()));
  run_console_on(folder, "mesh", equivalent.consoles_file(lines), kSampleItemCount);
  write_file_bytes(folder / "mesh.txt", equivalent.command_lines_file(lines));
  std::vector<std::string> arguments = equivalent.options;
  arguments.push_back("mesh.txt");
  const ProgramResult result = run_command_line(folder, arguments);
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_error, equivalent.said);
  expect_same_outputs_as_console(folder, "mesh", "mesh");
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadAsItsEquivalent,
    ::testing::Values(
        Equivalent{"WithoutItsHeaderLine", without_header_line, as_given, {}, ""},
        Equivalent{"LineFeedLineEnds", line_feed_ends, as_given, {}, ""},
        Equivalent{"LineFeedLineEndsWithoutTheEndOfFileByte",
                   line_feed_ends_no_end_of_file_byte,
                   as_given,
                   {},
                   ""},
        Equivalent{"LineFeedLineEndsWithoutItsHeaderLine",
                   line_feed_ends_no_header_line,
                   as_given,
                   {},
                   ""},
        Equivalent{
            "LineFeedLineEndsWithTheCountGiven", line_feed_ends, as_given, {"--items", "15"}, ""},
        Equivalent{"LineFeedLineEndsCutShortAndAllowed",
                   line_feed_ends_cut_short,
                   cut_short,
                   {"--allow-short"},
                   "mesh.txt: converted although the header says 101 lines, the file holds 51\n"}),
    [](const auto& info) { return info.param.what; });

// A file of LF line ends cut short is refused as its CR LF equivalent is, and what the
// refusal suggests converts its records (above).
TEST(CommandLine, ALineFeedFileCutShortIsRefusedForItsLineCount) {
  ScratchFolder folder;
  write_file_bytes(folder / "mesh.txt",
                   line_feed_ends_cut_short(sample_lines(file_bytes(sample_file()))));
  const ProgramResult result = run_command_line(folder, {"mesh.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.standard_error,
            "mesh.txt: not converted: the header says 101 lines, the file holds 51 (a truncated "
            "download?); --allow-short converts what is there\n");
}

// ---- FILE.TXT in any letter case -------------------------------------------------------------

class AnyLetterCase : public ::testing::TestWithParam<std::string> {};

// The file given is the file converted, even where a file of the same name with ".txt"
// exists beside it (a file system that tells letter cases apart).
TEST_P(AnyLetterCase, ConvertsExactlyTheFileGiven) {
  ScratchFolder folder;
  const std::string sample = file_bytes(sample_file());
  run_console_on(folder, "mesh", sample, kSampleItemCount);
  const std::string other = unified_file(header_for(16, 3), {record(16), record(16, 2)});
  write_file_bytes(folder / "Mesh.txt", other);
  const std::string given = "Mesh" + GetParam();
  write_file_bytes(folder / given, sample);

  const ProgramResult result = run_command_line(folder, {given});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_error, "");
  expect_same_outputs_as_console(folder, "Mesh", "mesh");
  EXPECT_EQ(file_bytes(folder / "Mesh.txt"), other);
}

INSTANTIATE_TEST_SUITE_P(Extensions, AnyLetterCase, ::testing::Values(".TXT", ".Txt", ".txT"),
                         [](const auto& info) {
                           return "extension_" + std::to_string(info.index);
                         });

// ---- base names as the file system has them ------------------------------------------------

// Names the console could not take as a typed answer (a double quote, a control byte,
// blanks at either end, a comma) are the file's name to the command line: converted,
// outputs named from them, byte for byte the console's for the same bytes.
class NameAsItIs : public ::testing::TestWithParam<std::string> {};

TEST_P(NameAsItIs, ConvertsAndNamesTheOutputsFromIt) {
  ScratchFolder folder;
  const std::string sample = file_bytes(sample_file());
  run_console_on(folder, "mesh", sample, kSampleItemCount);
  const std::string base = GetParam();
  write_file_bytes(folder / (base + ".txt"), sample);

  const ProgramResult result = run_command_line(folder, {base + ".txt"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_error, "");
  expect_same_outputs_as_console(folder, base, "mesh");
}

INSTANTIATE_TEST_SUITE_P(Names, NameAsItIs,
                         ::testing::Values("say \"mesh\"", "tab\tand\x01control",
                                           "  blanks around  ", "comma, and \"quote", "\""),
                         [](const auto& info) { return "name_" + std::to_string(info.index); });

// A name only the file system refuses fails where the conversion opens it, with the file
// system's error, and leaves nothing behind.
TEST(CommandLine, ANameTooLongForTheFileSystemFailsAtTheOpening) {
  ScratchFolder folder;
  const std::string name = std::string(300, 'n') + ".txt";
  const ProgramResult result = run_command_line(folder, {name});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.standard_error.starts_with(name + ": error ")) << result.standard_error;
  EXPECT_NE(result.standard_error.find(" at step 15: "), std::string::npos)
      << result.standard_error;
  EXPECT_TRUE(folder.file_names().empty());
}

// ---- a batch with failures ---------------------------------------------------------------

struct FailureMeaning {
  std::string what;
  bool message_library_named;
  std::string missing_meaning;   // after "b.txt: error 63 at step 15: "
  std::string existing_meaning;  // after "c.txt: error 64 at step 34 creating c.mid: "
};
void PrintTo(const FailureMeaning& param, std::ostream* out) { *out << param.what; }

class BatchWithFailures : public ::testing::TestWithParam<FailureMeaning> {};

TEST_P(BatchWithFailures, TheOthersCompleteAndEachFailureHasOneLine) {
  const FailureMeaning& meaning = GetParam();
  ScratchFolder folder;
  if (meaning.message_library_named) {
    fs::create_directories(folder.home() / "xdg/zubrik01");
    write_file_bytes(
        folder.home() / "xdg/zubrik01/settings.ini",
        "[MessageLibrary]\nFolder = \"" + std::string(ZUBRIK_MESSAGE_LIBRARY_DIR) + "\"\n");
  }
  const std::string mesh = unified_file(header_for(15, 3), {record(15), record(15, 2)});
  run_console_on(folder, "mesh", mesh, 15);
  for (const char* name : {"a", "c", "d", "e"})
    write_file_bytes(folder / (name + std::string(".txt")), mesh);
  write_file_bytes(folder / "c.mid", "earlier");  // b.txt is missing

  const ProgramResult result =
      run_command_line(folder, {"--jobs", "2", "a.txt", "b.txt", "c.txt", "d.txt", "e.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.standard_error,
            "b.txt: error 63 at step 15: " + meaning.missing_meaning +
                "\nc.txt: error 64 at step 34 creating c.mid: " + meaning.existing_meaning + "\n");
  for (const char* name : {"a", "d", "e"}) expect_same_outputs_as_console(folder, name, "mesh");
  EXPECT_EQ(file_bytes(folder / "c.mid"), "earlier");
  // The .mif made before step 34 is closed through the run end, with its 0x1A.
  EXPECT_TRUE(file_bytes(folder / "c.mif").ends_with("\r\n\x1a"));
  // The command line keeps no error record.
  EXPECT_FALSE(fs::exists(folder.home() / ".config/zubrik01/settings.ini"));
}

// Error numbers and steps are the same with and without the message library; only the wording
// after them changes.
INSTANTIATE_TEST_SUITE_P(
    Meanings, BatchWithFailures,
    ::testing::Values(
        FailureMeaning{"FromTheMessageLibrary", true, "ファイルが見つかりません",
                       "ファイルはすでに存在します。出力ファイルは上書きされません"},
        FailureMeaning{"BuiltIn", false, "file not found",
                       "the file already exists; outputs are never overwritten (see --replace)"}),
    [](const auto& info) { return info.param.what; });

// ---- --replace -----------------------------------------------------------------------------

TEST(CommandLine, ReplaceConvertsAgainOverEarlierOutputs) {
  ScratchFolder folder;
  const std::string sample = file_bytes(sample_file());
  run_console_on(folder, "mesh", sample, kSampleItemCount);
  write_file_bytes(folder / "mesh.txt", sample);
  write_file_bytes(folder / "mesh.mif", "earlier");
  write_file_bytes(folder / "mesh_2.mid", "earlier");

  const ProgramResult refused = run_command_line(folder, {"mesh.txt"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(file_bytes(folder / "mesh.mif"), "earlier");

  const ProgramResult replaced = run_command_line(folder, {"--replace", "mesh.txt"});
  EXPECT_EQ(replaced.exit_code, 0) << replaced.standard_error;
  EXPECT_EQ(replaced.standard_error, "");
  expect_same_outputs_as_console(folder, "mesh", "mesh");
  // The new outputs were put in place of the earlier ones: no temporary file is left.
  EXPECT_EQ(folder.file_names(),
            (std::vector<std::string>{"console", "mesh.mid", "mesh.mif", "mesh.txt", "mesh_2.mid",
                                      "mesh_2.mif"}));
}

// A run that fails part way (error 5 at step 27, the area layer's file created at step
// 19) leaves the earlier outputs as they were, and nothing of its own.
TEST(CommandLine, ReplaceOfARunThatFailsKeepsTheEarlierOutputs) {
  ScratchFolder folder;
  write_file_bytes(folder / "mesh.txt", mesh_file({record(200), record(200, 2)}));
  for (const std::string& ending : kOutputEndings) {
    write_file_bytes(folder / ("mesh" + ending), "earlier mesh" + ending);
  }
  const ProgramResult result =
      run_command_line(folder, {"--replace", "--items", "200", "mesh.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.standard_error.starts_with("mesh.txt: error 5 at step 27: "))
      << result.standard_error;
  EXPECT_TRUE(result.standard_error.ends_with(
      "; --replace left any earlier outputs as they were and removed the new ones\n"))
      << result.standard_error;
  for (const std::string& ending : kOutputEndings) {
    EXPECT_EQ(file_bytes(folder / ("mesh" + ending)), "earlier mesh" + ending);
  }
  EXPECT_EQ(folder.file_names(), (std::vector<std::string>{"mesh.mid", "mesh.mif", "mesh.txt",
                                                           "mesh_2.mid", "mesh_2.mif"}));
}

// Outputs whose full names are at the 259-byte limit leave no room for the telling
// temporary names: brief ones (".zubrik-" and six letters) take their place.
TEST(CommandLine, ReplaceOfOutputsWhoseNamesAreAtTheLengthLimit) {
  ScratchFolder folder;
  const std::string sample = file_bytes(sample_file());
  run_console_on(folder, "mesh", sample, kSampleItemCount);
  const std::size_t room = 259 - folder.work().string().size() - 1 - std::string("_2.mif").size();
  ASSERT_GT(room, 20u);
  ASSERT_LE(room + 6, 255u);  // the file system's limit on one part of a name
  const std::string base(room, 'n');
  write_file_bytes(folder / (base + ".txt"), sample);
  for (const std::string& ending : kOutputEndings) {
    write_file_bytes(folder / (base + ending), "earlier");
  }
  const ProgramResult result = run_command_line(folder, {"--replace", base + ".txt"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_error, "");
  expect_same_outputs_as_console(folder, base, "mesh");
  EXPECT_EQ(folder.file_names().size(), 6u);  // console/, the input and its four outputs
}

struct NotAFile {
  std::string what;
  // A plain function pointer, so the lambdas of the cases cannot capture anything and get the
  // folder as an argument.
  void (*make)(const ScratchFolder& folder);  // something at mesh.mid
  std::string said;
};
void PrintTo(const NotAFile& param, std::ostream* out) { *out << param.what; }

class ReplaceRefuses : public ::testing::TestWithParam<NotAFile> {};

TEST_P(ReplaceRefuses, AnOutputNameThatIsNoRegularFileLeavingEverythingUntouched) {
  ScratchFolder folder;
  write_file_bytes(folder / "mesh.txt", file_bytes(sample_file()));
  // A regular file that --replace could remove. It must still be there afterwards, so all the
  // output names have to be checked before the first one is removed.
  write_file_bytes(folder / "mesh.mif", "earlier");
  write_file_bytes(folder / "target", "the link's target");
  GetParam().make(folder);

  const ProgramResult result = run_command_line(folder, {"--replace", "mesh.txt"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.standard_error, "mesh.txt: not converted: mesh.mid is " + GetParam().said +
                                       "; --replace removes only regular files, so nothing was "
                                       "touched\n");
  EXPECT_EQ(file_bytes(folder / "mesh.mif"), "earlier");  // not removed either
  EXPECT_EQ(file_bytes(folder / "target"), "the link's target");
  EXPECT_FALSE(fs::exists(folder / "mesh_2.mif"));
}

INSTANTIATE_TEST_SUITE_P(Names, ReplaceRefuses,
                         ::testing::Values(NotAFile{"SymbolicLink",
                                                    [](const ScratchFolder& folder) {
                                                      // A relative link is resolved from the folder it
                                                      // stands in, so it leads to the file "target"
                                                      // written by the test. Following the link would
                                                      // change that file, which is why its contents are
                                                      // checked.
                                                      fs::create_symlink("target",
                                                                         folder / "mesh.mid");
                                                    },
                                                    "a symbolic link"},
                                           NotAFile{"Folder",
                                                    [](const ScratchFolder& folder) {
                                                      fs::create_directory(folder / "mesh.mid");
                                                    },
                                                    "a folder"}),
                         [](const auto& info) { return info.param.what; });

// ---- names as the file system places them -------------------------------------------------

// "$PWD" in an argument stands for the work folder's full name.
std::vector<std::string> with_work_folder(const ScratchFolder& folder,
                                          std::vector<std::string> arguments) {
  for (std::string& argument : arguments) {
    if (argument.starts_with("$PWD")) argument = folder.work().string() + argument.substr(4);
  }
  return arguments;
}

struct RefusedNames {
  std::string what;
  std::vector<std::string> arguments;
  std::string said;  // "$PWD" as in the arguments
};
void PrintTo(const RefusedNames& param, std::ostream* out) { *out << param.what; }

class RefusedBeforeAnythingIsConverted : public ::testing::TestWithParam<RefusedNames> {};

// In the work folder: a.txt and a_2.txt, with earlier outputs of a_2.txt; ref/x.txt; and
// "link", a symbolic link to the work folder itself, "reflink" one to ref.
TEST_P(RefusedBeforeAnythingIsConverted, AUsageErrorNamingBothAndNothingTouched) {
  ScratchFolder folder;
  const std::string sample = file_bytes(sample_file());
  write_file_bytes(folder / "a.txt", sample);
  write_file_bytes(folder / "a_2.txt", sample);
  write_file_bytes(folder / "a_2.mif", "earlier a_2.mif");
  write_file_bytes(folder / "a_2.mid", "earlier a_2.mid");
  fs::create_directory(folder / "ref");
  write_file_bytes(folder / "ref/x.txt", sample);
  fs::create_directory_symlink(".", folder / "link");
  fs::create_directory_symlink("ref", folder / "reflink");
  const std::vector<std::string> before = folder.file_names();

  const ProgramResult result =
      run_command_line(folder, with_work_folder(folder, GetParam().arguments));
  EXPECT_EQ(result.exit_code, 2);
  std::string said = GetParam().said;
  if (const std::size_t at = said.find("$PWD"); at != std::string::npos) {
    said.replace(at, 4, folder.work().string());
  }
  EXPECT_EQ(result.standard_error,
            "zubrik01: " + said + "\nTry 'zubrik01 --help' for more information.\n");
  EXPECT_EQ(folder.file_names(), before);
  std::vector<std::string> in_ref;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder / "ref")) {
    in_ref.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(in_ref, std::vector<std::string>{"x.txt"});
  EXPECT_EQ(file_bytes(folder / "a_2.mif"), "earlier a_2.mif");
  EXPECT_EQ(file_bytes(folder / "a_2.mid"), "earlier a_2.mid");
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedBeforeAnythingIsConverted,
    ::testing::Values(
        RefusedNames{"OneFilesCellLayerTheOthersAreaLayer",
                     {"--replace", "--jobs", "1", "a.txt", "a_2.txt"},
                     "the files 'a.txt' and 'a_2.txt' would both write 'a_2.mif'"},
        RefusedNames{"WithoutReplaceToo",
                     {"a.txt", "a_2.txt"},
                     "the files 'a.txt' and 'a_2.txt' would both write 'a_2.mif'"},
        RefusedNames{"TheFolderSpeltAnotherWay",
                     {"--replace", "a.txt", "./a_2.txt"},
                     "the files 'a.txt' and './a_2.txt' would both write 'a_2.mif'"},
        RefusedNames{"TheFolderThroughASymbolicLink",
                     {"--replace", "a_2.txt", "link/a.txt"},
                     "the files 'a_2.txt' and 'link/a.txt' would both write 'a_2.mif'"},
        RefusedNames{"OneFileByItsFullNameAndThroughALink",
                     {"--replace", "--jobs", "2", "ref/x.txt", "$PWD/ref/x.txt", "reflink/x.txt"},
                     "the file '$PWD/ref/x.txt' is named twice"},
        RefusedNames{"OneFileThroughALinkToItsFolder",
                     {"--replace", "ref/x.txt", "reflink/x.txt"},
                     "the file 'reflink/x.txt' is named twice"}),
    [](const auto& info) { return info.param.what; });

// "link/../x.txt" is x.txt in the folder that holds the link's target, not the x.txt
// beside the link: two files, both converted.
TEST(CommandLine, TheParentOfALinkedFolderIsWhereTheFileSystemSays) {
  ScratchFolder folder;
  const std::string sample = file_bytes(sample_file());
  run_console_on(folder, "mesh", sample, kSampleItemCount);
  fs::create_directories(folder / "sub/dir");
  fs::create_directory_symlink("sub/dir", folder / "link");
  write_file_bytes(folder / "x.txt", sample);
  write_file_bytes(folder / "sub/x.txt", sample);

  const ProgramResult result = run_command_line(folder, {"x.txt", "link/../x.txt"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_error, "");
  expect_same_outputs_as_console(folder, "x", "mesh");
  expect_same_outputs_as_console(folder, "sub/x", "mesh");
}

// ---- --help, --version and usage errors ----------------------------------------------------

TEST(CommandLine, HelpAndVersion) {
  ScratchFolder folder;
  const ProgramResult help = run_command_line(folder, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.standard_output.starts_with("Usage: zubrik01 [OPTIONS] FILE.txt...\n"));
  for (const char* text : {"--items N", "--trust-items", "--allow-short", "--jobs N", "--quiet",
                           "--unbuffered", "--replace", "--datum NAME", "--keys", "--format DRIVER",
                           "zubrik01 --jobs 8 data/*.txt"}) {
    EXPECT_NE(help.standard_output.find(text), std::string::npos) << text;
  }
  const ProgramResult version = run_command_line(folder, {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_TRUE(version.standard_output.starts_with("zubrik01 " ZUBRIK_VERSION "\nCopyright "))
      << version.standard_output;
  EXPECT_EQ(folder.file_names(), std::vector<std::string>{});
}

struct UsageError {
  std::string what;
  std::vector<std::string> arguments;
  std::string said;
};
void PrintTo(const UsageError& param, std::ostream* out) { *out << param.what; }

class UsageErrors : public ::testing::TestWithParam<UsageError> {};

TEST_P(UsageErrors, ExitTwoWithAPointerToHelpAndConvertNothing) {
  ScratchFolder folder;
  // A file that converts without trouble, so a refusal can come only from the arguments.
  write_file_bytes(folder / "a.txt", file_bytes(sample_file()));
  const ProgramResult result = run_command_line(folder, GetParam().arguments);
  // Status 2 sets a usage error apart from status 1, which a failed or refused file gives.
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error,
            "zubrik01: " + GetParam().said + "\nTry 'zubrik01 --help' for more information.\n");
  EXPECT_EQ(folder.file_names(), std::vector<std::string>{"a.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrors,
    ::testing::Values(
        UsageError{"UnknownOption", {"--fast", "a.txt"}, "unknown option '--fast'"},
        UsageError{"ItemsZero",
                   {"--items", "0", "a.txt"},
                   "bad value '0' for --items: a whole number from 1 to 32767"},
        UsageError{"ItemsNotANumber",
                   {"--items=15x", "a.txt"},
                   "bad value '15x' for --items: a whole number from 1 to 32767"},
        UsageError{"JobsMissing", {"a.txt", "--jobs"}, "--jobs needs a value N"},
        UsageError{"SameFileTwice", {"a.txt", "./a.txt"}, "the file './a.txt' is named twice"},
        UsageError{"NotTxt",
                   {"a.txt", "a.csv"},
                   "the file 'a.csv' is not a mesh file FILE.txt: its name must end in \".txt\" "
                   "(any letter case) after a name"},
        UsageError{"OnlyTheExtension",
                   {"data/.TXT"},
                   "the file 'data/.TXT' is not a mesh file FILE.txt: its name must end in "
                   "\".txt\" (any letter case) after a name"},
        UsageError{"NoFile", {"--quiet"}, "no FILE.txt to convert"},
        UsageError{
            "TrustWithoutItems", {"--trust-items", "a.txt"}, "--trust-items needs --items N"},
        UsageError{"DatumUnknown",
                   {"--datum", "wgs84", "a.txt"},
                   "bad value 'wgs84' for --datum: it takes tokyo (EPSG:4301) or jgd2000 "
                   "(EPSG:4612)"},
        UsageError{"DatumInCapitals",
                   {"--datum=TOKYO", "a.txt"},
                   "bad value 'TOKYO' for --datum: it takes tokyo (EPSG:4301) or jgd2000 "
                   "(EPSG:4612)"},
        UsageError{"DatumMissing", {"a.txt", "--datum"}, "--datum needs a value NAME"},
        UsageError{"FormatEmpty",
                   {"--format=", "a.txt"},
                   "bad value '' for --format: it takes the name of a GDAL vector driver"}),
    [](const auto& info) { return info.param.what; });

}  // namespace
}  // namespace zubrik::e2e
