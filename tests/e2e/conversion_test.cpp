// The converter as a script runs it: a mesh file and the answers go in, and the folder
// must end up with exactly the expected files, byte for byte (CR LF line ends, the final
// 0x1A), and standard output with exactly the expected transcript.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

const std::string kEndOfFile = "\x1a";

// The four lines both layers begin with.
const std::string kLayerPreamble =
    "Version 300\r\n"
    "Charset \"WindowsJapanese\"\r\n"
    "Delimiter \",\"\r\n"
    "CoordSys Earth Projection 1, 0\r\n";

const std::string kCellHeader = kLayerPreamble +
                                "Columns 1\r\n"
                                "  code char(2)\r\n"
                                "Data\r\n"
                                "\r\n";

// "  A Integer" to "  ~ Integer" and on, for the first `count` items: long headers are
// built here, short ones are spelt out in the cases.
std::string column_lines(int count) {
  std::string lines;
  for (int item = 1; item <= count; ++item) {
    lines += "  " + std::string(1, static_cast<char>(64 + item)) + " Integer\r\n";
  }
  return lines;
}

// The squares and cells the cases below meet. Mesh 53394611 has its south-west corner
// at 139.7625 E, 35.675 N; mesh 09001100 lies below 10 degrees, so its latitudes carry a
// third leading blank; a mesh code of letters reads as zeros, which puts the square at
// 100 E, 0 N.
const std::string kSquare53394611 =
    "Region  1\r\n"
    "  5\r\n"
    " 139.76250000  35.67500000\r\n"
    " 139.77500000  35.67500000\r\n"
    " 139.77500000  35.68333333\r\n"
    " 139.76250000  35.68333333\r\n"
    " 139.76250000  35.67500000\r\n";
const std::string kCell53394611Row0Column0 =
    "Region  1\r\n"
    "  5\r\n"
    " 139.76250000  35.67500000\r\n"
    " 139.76375000  35.67500000\r\n"
    " 139.76375000  35.67583333\r\n"
    " 139.76250000  35.67583333\r\n"
    " 139.76250000  35.67500000\r\n";
const std::string kCell53394611Row2Column3 =
    "Region  1\r\n"
    "  5\r\n"
    " 139.76625000  35.67666667\r\n"
    " 139.76750000  35.67666667\r\n"
    " 139.76750000  35.67750000\r\n"
    " 139.76625000  35.67750000\r\n"
    " 139.76625000  35.67666667\r\n";
const std::string kCell53394611Row9Column9 =  // ends at the square's north-east corner
    "Region  1\r\n"
    "  5\r\n"
    " 139.77375000  35.68250000\r\n"
    " 139.77500000  35.68250000\r\n"
    " 139.77500000  35.68333333\r\n"
    " 139.77375000  35.68333333\r\n"
    " 139.77375000  35.68250000\r\n";
const std::string kSquare09001100 =
    "Region  1\r\n"
    "  5\r\n"
    " 100.12500000   6.08333333\r\n"
    " 100.13750000   6.08333333\r\n"
    " 100.13750000   6.09166667\r\n"
    " 100.12500000   6.09166667\r\n"
    " 100.12500000   6.08333333\r\n";
const std::string kCell09001100Row9Column8 =
    "Region  1\r\n"
    "  5\r\n"
    " 100.13500000   6.09083333\r\n"
    " 100.13625000   6.09083333\r\n"
    " 100.13625000   6.09166667\r\n"
    " 100.13500000   6.09166667\r\n"
    " 100.13500000   6.09083333\r\n";
const std::string kCell09001100Row9Column9 =
    "Region  1\r\n"
    "  5\r\n"
    " 100.13625000   6.09083333\r\n"
    " 100.13750000   6.09083333\r\n"
    " 100.13750000   6.09166667\r\n"
    " 100.13625000   6.09166667\r\n"
    " 100.13625000   6.09083333\r\n";
const std::string kSquare53394600 =
    "Region  1\r\n"
    "  5\r\n"
    " 139.75000000  35.66666667\r\n"
    " 139.76250000  35.66666667\r\n"
    " 139.76250000  35.67500000\r\n"
    " 139.75000000  35.67500000\r\n"
    " 139.75000000  35.66666667\r\n";
const std::string kSquareOfLetters =
    "Region  1\r\n"
    "  5\r\n"
    " 100.00000000   0.00000000\r\n"
    " 100.01250000   0.00000000\r\n"
    " 100.01250000   0.00833333\r\n"
    " 100.00000000   0.00833333\r\n"
    " 100.00000000   0.00000000\r\n";
const std::string kCellOfLettersRow0Column0 =
    "Region  1\r\n"
    "  5\r\n"
    " 100.00000000   0.00000000\r\n"
    " 100.00125000   0.00000000\r\n"
    " 100.00125000   0.00083333\r\n"
    " 100.00000000   0.00083333\r\n"
    " 100.00000000   0.00000000\r\n";
const std::string kCellOfLettersRow9Column9 =
    "Region  1\r\n"
    "  5\r\n"
    " 100.01125000   0.00750000\r\n"
    " 100.01250000   0.00750000\r\n"
    " 100.01250000   0.00833333\r\n"
    " 100.01125000   0.00833333\r\n"
    " 100.01125000   0.00750000\r\n";

// --- The transcript ----------------------------------------------------------------

const std::string kBaseNameQuestion = "ファイル名：(例 L03_62M_47)  ? ";
const std::string kItemCountQuestion = "土地利用面積集計項目数([  .htm]にて確認必要)? ";
const std::string kRetry = "もう一度入力してください\n";
const std::string kOpening = "L03_62M_47.txt ファイルオープン\n";
const std::string kPreparing = "L03_62M_47mif/mid ファイル準備\n";
const std::string kProcessing = "ファイル処理中\n";
const std::string kClosingQuestion = "処理終了 ? \n";  // Enter echoes as the line end
const std::string kCompleted = kOpening + kPreparing + kProcessing + kClosingQuestion;

// Both questions with their answers echoed.
std::string answered(const std::string& item_count) {
  return kBaseNameQuestion + "L03_62M_47\n" + kItemCountQuestion + item_count + "\n";
}

// A report: an empty row, the report line, and the wait line, which the key (the
// answers' last Enter) ends.
std::string reported(const std::string& report_line) {
  return "\n" + report_line + "\n任意のキーを押してください\n";
}

// --- Checking a finished run -------------------------------------------------------

const std::vector<std::string> kOutputSuffixes = {".mif", ".mid", "_2.mif", "_2.mid"};

std::string name_with(const std::string& suffix) { return std::string(kBaseName) + suffix; }

std::size_t first_difference(const std::string& a, const std::string& b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                                  a.begin());
}

// The work folder holds the input file (when there was one) and exactly the output files
// expected, each with exactly the bytes expected.
void expect_folder(const ScratchFolder& folder, bool has_input,
                   const std::map<std::string, std::string>& outputs) {
  std::vector<std::string> expected_names;
  if (has_input) expected_names.push_back(name_with(".txt"));
  for (const auto& [suffix, bytes] : outputs) expected_names.push_back(name_with(suffix));
  std::sort(expected_names.begin(), expected_names.end());
  EXPECT_EQ(folder.file_names(), expected_names);

  for (const auto& [suffix, expected] : outputs) {
    const std::string actual = file_bytes(folder / name_with(suffix));
    EXPECT_EQ(actual, expected) << name_with(suffix) << " differs from byte "
                                << first_difference(actual, expected) << " on";
  }
}

// --- Whole runs --------------------------------------------------------------------

struct RunCase {
  std::string name;
  std::optional<std::string> mesh_file;  // none: there is no input file
  std::string item_count;                // the answer to the second question
  std::string transcript_after_answers;
  std::map<std::string, std::string> outputs;  // by suffix; no other file may exist
};

void PrintTo(const RunCase& run, std::ostream* out) { *out << run.name; }

class ConversionRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ConversionRun, LeavesExactlyTheExpectedFilesAndTranscript) {
  const RunCase& run = GetParam();
  ScratchFolder folder;
  if (run.mesh_file) write_file_bytes(folder / name_with(".txt"), *run.mesh_file);

  // The last Enter answers the closing question or ends a report's key wait.
  const ProgramResult result = run_converter(folder, "L03_62M_47\n" + run.item_count + "\n\n");

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.standard_output, answered(run.item_count) + run.transcript_after_answers);
  expect_folder(folder, run.mesh_file.has_value(), run.outputs);
  if (run.mesh_file) {
    EXPECT_EQ(file_bytes(folder / name_with(".txt")), *run.mesh_file);
  }
}

auto case_name = [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; };

std::vector<RunCase> record_cases() {
  // One record of five items whose only land cell is row 2, column 3.
  const std::string one_cell = mesh_file({record_bytes({
      .mesh_code = "53394611",
      .area_values = {120, 0, 35, 4, 1005},
      .cell_codes = cell_codes('F', {{2, 3, '7'}}),
  })});

  // Only the exact byte "F" is left out: a blank and a lower-case "f" are written, and
  // so are the two cells past the end of a record that stops two bytes short, with an
  // empty code. An all-"F" record adds nothing to the cell layer.
  const std::string mixed = mesh_file({
      record_bytes({.mesh_code = "53394611",
                    .area_values = {7, -5},
                    .cell_codes = cell_codes('F', {{0, 0, ' '}, {9, 9, 'f'}})}),
      record_bytes({.mesh_code = "09001100",
                    .area_values = {1234567, 0},
                    .cell_codes = std::string(98, 'F')}),
      record_bytes({.mesh_code = "53394600", .area_values = {3, 4}, .cell_codes = cell_codes('F')}),
  });

  return {
      {"one_record_with_one_land_cell",
       one_cell,
       "5",
       kCompleted,
       {{".mif", kLayerPreamble +
                     "Columns 5 \r\n"
                     "  A Integer\r\n"
                     "  B Integer\r\n"
                     "  C Integer\r\n"
                     "  D Integer\r\n"
                     "  E Integer\r\n"
                     "Data\r\n"
                     "\r\n" +
                     kSquare53394611 + kEndOfFile},
        {".mid", " 120 , 0 , 35 , 4 , 1005 \r\n" + kEndOfFile},
        {"_2.mif", kCellHeader + kCell53394611Row2Column3 + kEndOfFile},
        {"_2.mid", "\"7\"\r\n" + kEndOfFile}}},
      {"blank_lower_case_short_and_all_sea_records",
       mixed,
       "2",
       kCompleted,
       {{".mif", kLayerPreamble +
                     "Columns 2 \r\n"
                     "  A Integer\r\n"
                     "  B Integer\r\n"
                     "Data\r\n"
                     "\r\n" +
                     kSquare53394611 + kSquare09001100 + kSquare53394600 + kEndOfFile},
        {".mid",
         " 7 ,-5 \r\n"
         " 1234567 , 0 \r\n"
         " 3 , 4 \r\n" +
             kEndOfFile},
        {"_2.mif", kCellHeader + kCell53394611Row0Column0 + kCell53394611Row9Column9 +
                       kCell09001100Row9Column8 + kCell09001100Row9Column9 + kEndOfFile},
        {"_2.mid",
         "\" \"\r\n"
         "\"f\"\r\n"
         "\"\"\r\n"
         "\"\"\r\n" +
             kEndOfFile}}},
  };
}

std::vector<RunCase> input_file_cases() {
  return {
      {"header_line_only",
       mesh_file({}),
       "2",
       kCompleted,
       {{".mif", kLayerPreamble +
                     "Columns 2 \r\n"
                     "  A Integer\r\n"
                     "  B Integer\r\n"
                     "Data\r\n"
                     "\r\n" +
                     kEndOfFile},
        {".mid", kEndOfFile},
        {"_2.mif", kCellHeader + kEndOfFile},
        {"_2.mid", kEndOfFile}}},
      // No header line to read; nothing has been created yet.
      {"empty", std::string(), "2", kOpening + reported("Zubrik01 [16行]:エラー[54]"), {}},
      {"missing", std::nullopt, "2", kOpening + reported("Zubrik01 [15行]:エラー[63]"), {}},
  };
}

std::vector<RunCase> item_count_cases() {
  // With no items the one value of each row comes from bytes 19-25 (here the spare
  // field, 42), and the cell block starts at byte 26.
  const std::string no_items = mesh_file({record_bytes({
      .mesh_code = "53394611",
      .area_values = {},
      .cell_codes = cell_codes('F', {{2, 3, '7'}}),
      .spare_field = area_field(42),
  })});

  // With -3 items the cell block is bytes 5 to 104: over the municipality code, the mesh
  // code (letters, so the square is at 100 E, 0 N), the blanks and the one area field.
  // Bytes 4 and 105 are not "F" either, and must not be taken.
  const std::string shifted_record =
      "000wx"
      "FFFFFFFF"
      "FFFFF"
      "FFFFFFF" +
      std::string(78, 'F') + "yz";
  const std::string shifted_block = mesh_file({shifted_record});
  const std::string shifted_twice = mesh_file({shifted_record, shifted_record});

  const std::string header_only = mesh_file({});
  const std::string last_named_column = column_lines(190) + "  \xFF Integer\r\n";

  return {
      {"0",
       no_items,
       "0",
       kCompleted,
       {{".mif", kLayerPreamble +
                     "Columns 0 \r\n"
                     "  A Integer\r\n"
                     "Data\r\n"
                     "\r\n" +
                     kSquare53394611 + kEndOfFile},
        {".mid", " 42 \r\n" + kEndOfFile},
        {"_2.mif", kCellHeader + kCell53394611Row2Column3 + kEndOfFile},
        {"_2.mid", "\"7\"\r\n" + kEndOfFile}}},
      {"minus_3",
       shifted_block,
       "-3",
       kCompleted,
       {{".mif", kLayerPreamble +
                     "Columns-3 \r\n"
                     "  A Integer\r\n"
                     "Data\r\n"
                     "\r\n" +
                     kSquareOfLetters + kEndOfFile},
        {".mid", " 0 \r\n" + kEndOfFile},
        {"_2.mif",
         kCellHeader + kCellOfLettersRow0Column0 + kCellOfLettersRow9Column9 + kEndOfFile},
        {"_2.mid",
         "\"x\"\r\n"
         "\"y\"\r\n" +
             kEndOfFile}}},
      // The first cell would sit at byte -2: the first record's square and row are out,
      // the second record is never read.
      {"minus_4",
       shifted_twice,
       "-4",
       kOpening + kPreparing + kProcessing + reported("Zubrik01 [88行]:エラー[5]"),
       {{".mif", kLayerPreamble +
                     "Columns-4 \r\n"
                     "  A Integer\r\n"
                     "Data\r\n"
                     "\r\n" +
                     kSquareOfLetters + kEndOfFile},
        {".mid", " 0 \r\n" + kEndOfFile},
        {"_2.mif", kCellHeader + kEndOfFile},
        {"_2.mid", kEndOfFile}}},
      {"191",
       header_only,
       "191",
       kCompleted,
       {{".mif",
         kLayerPreamble + "Columns 191 \r\n" + last_named_column + "Data\r\n\r\n" + kEndOfFile},
        {".mid", kEndOfFile},
        {"_2.mif", kCellHeader + kEndOfFile},
        {"_2.mid", kEndOfFile}}},
      // Item 192 has no name byte: its column line stops after its two blanks.
      {"192",
       header_only,
       "192",
       kOpening + kPreparing + reported("Zubrik01 [27行]:エラー[5]"),
       {{".mif", kLayerPreamble + "Columns 192 \r\n" + last_named_column + "  " + kEndOfFile}}},
      // The cell block start no longer fits 16 bits: the run stops before the first
      // progress line.
      {"4678", header_only, "4678", reported("Zubrik01 [6行]:エラー[6]"), {}},
  };
}

INSTANTIATE_TEST_SUITE_P(Records, ConversionRun, ::testing::ValuesIn(record_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(InputFile, ConversionRun, ::testing::ValuesIn(input_file_cases()),
                         case_name);
INSTANTIATE_TEST_SUITE_P(ItemCount, ConversionRun, ::testing::ValuesIn(item_count_cases()),
                         case_name);

// --- An output file that is already there --------------------------------------------

struct ExistingOutput {
  int opening_step;
  std::size_t output;  // index into kOutputSuffixes, in opening order
};

void PrintTo(const ExistingOutput& existing, std::ostream* out) {
  *out << kOutputSuffixes[existing.output] << " at step " << existing.opening_step;
}

class ExistingOutputFile : public ::testing::TestWithParam<ExistingOutput> {};

TEST_P(ExistingOutputFile, StopsItsOpeningStepAndIsLeftAsItWas) {
  const ExistingOutput& existing = GetParam();
  const std::string earlier_run = "Version 300\r\nfrom an earlier run\r\n" + kEndOfFile;
  // What each output holds once it has been opened and its header written, by the time
  // the next one is opened.
  const std::vector<std::string> opened = {
      kLayerPreamble + "Columns 1 \r\n  A Integer\r\nData\r\n\r\n" + kEndOfFile,
      kEndOfFile,
      kCellHeader + kEndOfFile,
  };

  ScratchFolder folder;
  const std::string mesh =
      mesh_file({record_bytes({.mesh_code = "53394611",
                               .area_values = {1},
                               .cell_codes = cell_codes('F', {{0, 0, '1'}})})});
  write_file_bytes(folder / name_with(".txt"), mesh);
  const std::string existing_name = name_with(kOutputSuffixes[existing.output]);
  write_file_bytes(folder / existing_name, earlier_run);

  const ProgramResult result = run_converter(folder, "L03_62M_47\n1\n\n");

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.standard_output,
            answered("1") + kOpening + kPreparing +
                reported("Zubrik01 [" + std::to_string(existing.opening_step) + "行]:エラー[64]"));
  std::map<std::string, std::string> outputs;
  for (std::size_t i = 0; i < existing.output; ++i) outputs[kOutputSuffixes[i]] = opened[i];
  outputs[kOutputSuffixes[existing.output]] = earlier_run;
  expect_folder(folder, true, outputs);
}

INSTANTIATE_TEST_SUITE_P(OpeningSteps, ExistingOutputFile,
                         ::testing::Values(ExistingOutput{19, 0}, ExistingOutput{34, 1},
                                           ExistingOutput{36, 2}, ExistingOutput{47, 3}),
                         [](const ::testing::TestParamInfo<ExistingOutput>& info) {
                           return "step_" + std::to_string(info.param.opening_step);
                         });

// --- The console ---------------------------------------------------------------------

TEST(ConsoleTranscript, NormalRunOfTheSample) {
  ScratchFolder folder;
  std::filesystem::copy_file(sample_file(), folder / "L03_62M_47.txt");

  const ProgramResult result = run_converter(folder, "L03_62M_47\n15\n\n");

  EXPECT_EQ(result.exit_code, 0);
  // A hundred records and nothing on the console between the last progress line and
  // the closing question.
  EXPECT_EQ(result.standard_output, answered("15") + kCompleted);
  EXPECT_EQ(folder.file_names(),
            (std::vector<std::string>{"L03_62M_47.mid", "L03_62M_47.mif", "L03_62M_47.txt",
                                      "L03_62M_47_2.mid", "L03_62M_47_2.mif"}));
}

TEST(ConsoleTranscript, RejectedItemCountIsAskedAgainUntilAccepted) {
  ScratchFolder folder;
  write_file_bytes(folder / "L03_62M_47.txt", mesh_file({}));

  const ProgramResult result = run_converter(folder, "L03_62M_47\nabc\n\n3\n\n");

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.standard_output, kBaseNameQuestion + "L03_62M_47\n" +         //
                                        kItemCountQuestion + "abc\n" + kRetry +  //
                                        kItemCountQuestion + "\n" + kRetry +     //
                                        kItemCountQuestion + "3\n" + kCompleted);
  EXPECT_EQ(file_bytes(folder / "L03_62M_47.mif"),
            kLayerPreamble +
                "Columns 3 \r\n  A Integer\r\n  B Integer\r\n  C Integer\r\nData\r\n\r\n" +
                kEndOfFile);
}

// When the answers run out the window counts as closed: the run ends where it waits,
// quietly, and every output opened so far is closed with its 0x1A.
struct EndOfAnswers {
  std::string name;
  std::string answers;
  std::string transcript;
  std::map<std::string, std::string> outputs;
};

void PrintTo(const EndOfAnswers& end, std::ostream* out) { *out << end.name; }

class AnswersRunningOut : public ::testing::TestWithParam<EndOfAnswers> {};

TEST_P(AnswersRunningOut, EndsTheRunQuietly) {
  const EndOfAnswers& end = GetParam();
  ScratchFolder folder;
  write_file_bytes(folder / "L03_62M_47.txt", mesh_file({}));

  const ProgramResult result = run_converter(folder, end.answers);

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.standard_output, end.transcript);
  expect_folder(folder, true, end.outputs);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, AnswersRunningOut,
    ::testing::Values(
        EndOfAnswers{"before_the_base_name", "", kBaseNameQuestion + "\n", {}},
        EndOfAnswers{"inside_the_base_name", "L03_62M", kBaseNameQuestion + "L03_62M\n", {}},
        EndOfAnswers{"before_the_item_count",
                     "L03_62M_47\n",
                     kBaseNameQuestion + "L03_62M_47\n" + kItemCountQuestion + "\n",
                     {}},
        EndOfAnswers{
            "before_the_closing_answer",
            "L03_62M_47\n1\n",
            answered("1") + kCompleted,
            {{".mif", kLayerPreamble + "Columns 1 \r\n  A Integer\r\nData\r\n\r\n" + kEndOfFile},
             {".mid", kEndOfFile},
             {"_2.mif", kCellHeader + kEndOfFile},
             {"_2.mid", kEndOfFile}}},
        // In a report's key wait: the wait line is the last thing shown.
        EndOfAnswers{"before_the_key_of_a_report",
                     "L03_62M_47\n4678\n",
                     answered("4678") + "\nZubrik01 [6行]:エラー[6]\n任意のキーを押してください\n",
                     {}}),
    [](const ::testing::TestParamInfo<EndOfAnswers>& info) { return info.param.name; });

}  // namespace
}  // namespace zubrik::e2e
