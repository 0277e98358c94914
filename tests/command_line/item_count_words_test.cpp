// The command line's words for the item count's findings: every refusal and the note.
#include "command_line/item_count_words.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/record_runs.h"

namespace zubrik::command_line {
namespace {

using conversion::CountSource;
using conversion::ItemCountFinding;
using Outcome = conversion::ItemCountOutcome;
using testing::RecordRun;
using testing::records_of;

// The source decides whom the refusal quotes: the header's line width or the length of the records
// themselves.
constexpr CountSource kHeader = CountSource::header_line_width;
constexpr CountSource kRecords = CountSource::every_record;

// Sets only what the wording depends on. An empty given count stands for a command line without
// --items, and then a refusal does not offer --trust-items. Lengths and counts have to agree with
// 7N + 125 where a case says they do, as 230 does with 15 items; nothing here works one out from
// the other.
ItemCountFinding finding_of(Outcome outcome, CountSource source = kHeader, std::int64_t length = 0,
                            int file_items = 0, std::optional<int> given = std::nullopt) {
  ItemCountFinding finding;
  finding.outcome = outcome;
  finding.source = source;
  finding.length = length;
  finding.file_items = file_items;
  finding.given = given;
  return finding;
}

// The lines held include the header line, so 58 goes with 57 records. An item count is set only
// for the outcome that converts the file anyway; 15 is the count for records of 230 bytes.
ItemCountFinding lines_differ(Outcome outcome, std::int64_t header_lines, std::int64_t lines_held) {
  ItemCountFinding finding;
  finding.outcome = outcome;
  finding.header_lines = header_lines;
  finding.lines_held = lines_held;
  if (outcome == Outcome::counted_although_line_count_differs) finding.items = 15;
  return finding;
}

struct WordsCase {
  const char* name;
  ItemCountFinding finding;
  std::vector<RecordRun> records;
  std::string refusal;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WordsCase. A failure then shows the case's name instead of a dump of its bytes.
void PrintTo(const WordsCase& c, std::ostream* out) { *out << c.name; }

class ItemCountRefusal : public ::testing::TestWithParam<WordsCase> {};

TEST_P(ItemCountRefusal, SayWhyAndWhatWouldConvert) {
  const WordsCase& c = GetParam();
  EXPECT_EQ(refusal_text(c.finding, records_of(c.records)), c.refusal);
  EXPECT_EQ(note_text(c.finding), "");  // a refused file has nothing to note
}

// One item gives 132 bytes, 2 give 139, 15 give 230 and 16 give 237. Lengths such as 200, 229 and
// 231 lie between two counts and fit none.
const std::string kRule = "a record for N items is 7N + 125 bytes";
// A width of 120 is below the 125 bytes of a record with no items at all, so it gets words of its
// own and not those for a length that fits no count.
const std::string kCellsOnly =
    "cell codes from byte 21 (line width 120, no area items): this layout is not one the "
    "program converts";

INSTANTIATE_TEST_SUITE_P(
    Findings, ItemCountRefusal,
    ::testing::Values(
        WordsCase{"line_count_differs",
                  lines_differ(Outcome::line_count_differs, 101, 58),
                  {{230, 57}},
                  "the header says 101 lines, the file holds 58 (a truncated download?); "
                  "--allow-short converts what is there"},
        WordsCase{"nothing_to_count_from",
                  finding_of(Outcome::nothing_to_count_from),
                  {},
                  "neither a unified-layout header nor a record to find the item count from; "
                  "give --items N"},
        WordsCase{"given_against_the_header",
                  finding_of(Outcome::given_against_the_file, kHeader, 230, 15, 14),
                  {{230, 100}},
                  "--items 14 given, but the header's line width 230 says 15 items; "
                  "--trust-items converts with 14"},
        WordsCase{"given_against_every_record",
                  finding_of(Outcome::given_against_the_file, kRecords, 237, 16, 15),
                  {{237, 3}},
                  "--items 15 given, but every record (237 bytes) says 16 items; "
                  "--trust-items converts with 15"},
        WordsCase{"given_against_a_record_of_one_item",
                  finding_of(Outcome::given_against_the_file, kRecords, 132, 1, 2),
                  {{132, 1}},
                  "--items 2 given, but every record (132 bytes) says 1 item; "
                  "--trust-items converts with 2"},
        WordsCase{"cells_only_layout_by_header",
                  finding_of(Outcome::cells_only_layout, kHeader, 120),
                  {{120, 2}},
                  kCellsOnly},
        WordsCase{"cells_only_layout_given",
                  finding_of(Outcome::cells_only_layout, kRecords, 120, 0, 15),
                  {{120, 2}},
                  kCellsOnly + "; --trust-items converts with --items 15 anyway"},
        WordsCase{"header_width_fits_no_count",
                  finding_of(Outcome::length_fits_no_count, kHeader, 231),
                  {{231, 2}},
                  "the header's line width 231 fits no item count (" + kRule + ")"},
        WordsCase{"record_length_fits_no_count_given",
                  finding_of(Outcome::length_fits_no_count, kRecords, 200, 0, 3),
                  {{200, 2}},
                  "records of 200 bytes fit no item count (" + kRule +
                      "); --trust-items converts with --items 3 anyway"},
        WordsCase{"records_against_the_header",
                  finding_of(Outcome::records_against_header, kHeader, 230, 15),
                  {{230, 2}, {229, 2}},
                  "the header's line width is 230 (15 items), but the file holds records of "
                  "229 bytes (2 records: lines 4, 5)"},
        WordsCase{"records_against_the_header_given",
                  finding_of(Outcome::records_against_header, kHeader, 230, 15, 16),
                  {{230, 1}, {237, 1}, {132, 1}},
                  "the header's line width is 230 (15 items), but the file holds records of "
                  "237 bytes (1 record: line 3), 132 bytes (1 record: line 4); --trust-items "
                  "converts with --items 16 anyway"},
        WordsCase{"records_of_different_lengths",
                  finding_of(Outcome::records_of_different_lengths),
                  {{230, 3}, {237, 1}, {230, 1}},
                  "records of different lengths (" + kRule +
                      "): 230 bytes (4 records: lines 2, 3, 4, 6), 237 bytes (1 record: line 5)"},
        // More records of a length than lines kept, and more lengths than kept.
        WordsCase{"records_of_many_lengths_given",
                  finding_of(Outcome::records_of_different_lengths, kHeader, 0, 0, 15),
                  {{230, 6},
                   {237, 1},
                   {132, 1},
                   {139, 1},
                   {146, 1},
                   {153, 1},
                   {160, 1},
                   {167, 1},
                   {174, 2}},
                  "records of different lengths (" + kRule +
                      "): 230 bytes (6 records: lines 2, 3, 4, 5, 6, ...), 237 bytes (1 record: "
                      "line 8), 132 bytes (1 record: line 9), 139 bytes (1 record: line 10), "
                      "146 bytes (1 record: line 11), 153 bytes (1 record: line 12), 160 bytes "
                      "(1 record: line 13), 167 bytes (1 record: line 14), and 2 records of "
                      "further lengths; --trust-items converts with --items 15 anyway"}),
    [](const ::testing::TestParamInfo<WordsCase>& info) { return info.param.name; });

// The parameterized tests are registered as Findings/ItemCountRefusal, so this plain test does not
// clash with their fixture.
TEST(ItemCountRefusal, ListBoundedDetailOfALongFile) {
  conversion::RecordLengths records;
  for (std::int64_t line = 2; line < 100002; ++line) {
    records.add(line, static_cast<std::size_t>(130 + line % 20));
  }
  EXPECT_EQ(refusal_text(finding_of(Outcome::records_of_different_lengths), records),
            "records of different lengths (" + kRule +
                "): 132 bytes (5000 records: lines 2, 22, 42, 62, 82, ...), "
                "133 bytes (5000 records: lines 3, 23, 43, 63, 83, ...), "
                "134 bytes (5000 records: lines 4, 24, 44, 64, 84, ...), "
                "135 bytes (5000 records: lines 5, 25, 45, 65, 85, ...), "
                "136 bytes (5000 records: lines 6, 26, 46, 66, 86, ...), "
                "137 bytes (5000 records: lines 7, 27, 47, 67, 87, ...), "
                "138 bytes (5000 records: lines 8, 28, 48, 68, 88, ...), "
                "139 bytes (5000 records: lines 9, 29, 49, 69, 89, ...), "
                "and 60000 records of further lengths");
}

TEST(ItemCountNote, OnlyAConvertedFileWithAnotherLineCountHasANote) {
  const conversion::RecordLengths records = records_of({{230, 57}});
  // These are the numbers of the refused case above under the outcome that converts. The same
  // mismatch is now a note, without the guess at a truncated download and without the advice to
  // give --allow-short, and the refusal is empty.
  const ItemCountFinding short_file =
      lines_differ(Outcome::counted_although_line_count_differs, 101, 58);
  EXPECT_EQ(note_text(short_file), "the header says 101 lines, the file holds 58");
  EXPECT_EQ(refusal_text(short_file, records), "");

  // With a plain count both texts are empty, so an empty refusal alone does not tell whether there
  // is a note.
  ItemCountFinding counted;
  counted.outcome = Outcome::counted;
  counted.items = 15;
  EXPECT_EQ(note_text(counted), "");
  EXPECT_EQ(refusal_text(counted, records), "");
}

}  // namespace
}  // namespace zubrik::command_line
