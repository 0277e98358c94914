// Finding the item count from a mesh file's header line and record lengths.
#include "conversion/item_count_finder.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zubrik::conversion {
namespace {

using ::testing::HasSubstr;

// A unified-layout header line: layer code, agency, data code, kind, year, width, lines.
std::string unified_header(int width, long lines, const char* kind = " 4") {
  // The fields take 3 + 10 + 10 + 2 + 4 + 4 + 8 = 41 bytes, which fit the buffer with the
  // terminating null. The width then sits at offsets 29 to 32 and the line count at 33 to 40,
  // where the next test cuts. Printf widths are minimums, so a longer value would shift the fields
  // after it.
  char text[64];
  std::snprintf(text, sizeof text, "H  %-10s%-10s%s%4d%4d%8ld", "AGENCY", "L03-62M", kind, 1987,
                width, lines);
  return text;
}

TEST(UnifiedHeader, ReadsTheLineWidthAndLineCount) {
  const std::optional<UnifiedHeader> header = read_unified_header(unified_header(230, 101));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->line_width, 230);
  EXPECT_EQ(header->line_count, 101);
  // Anything after the fixed fields is allowed.
  EXPECT_TRUE(read_unified_header(unified_header(237, 7) + "  more"));
}

TEST(UnifiedHeader, OtherLinesAreNotTheLayout) {
  const std::string good = unified_header(230, 101);
  // The altered lines keep the rest of a good header, so each is refused for its own defect. The
  // cut to 40 bytes takes only the last digit of 101, which must not be read as 10. The blank line
  // count keeps the full 41 bytes, so length alone does not make a header.
  const std::string not_unified[] = {
      "L03-b \x93y\x92n\x97\x98\x97p 15",             // a free text header
      good.substr(0, 40),                             // cut before the line count ends
      "M  " + good.substr(3),                         // a record, not a header
      unified_header(230, 101, " 3"),                 // not mesh data
      good.substr(0, 29) + " 2x0" + good.substr(33),  // width not a number
      good.substr(0, 33) + "        ",                // no line count
      "",
  };
  for (const std::string& line : not_unified) EXPECT_FALSE(read_unified_header(line)) << line;
}

TEST(RecordLength, ItemsAndLengthsCorrespond) {
  // A record of N items has 7N + 125 bytes: 15 items give 105 + 125 = 230, and one more item adds
  // 7.
  EXPECT_EQ(record_length_for(15), 230);
  EXPECT_EQ(record_length_for(16), 237);
  EXPECT_EQ(items_for_record_length(230), 15);
  EXPECT_EQ(items_for_record_length(132), 1);
  EXPECT_EQ(items_for_record_length(125), std::nullopt);  // no items: not this layout
  // 231 - 125 = 106 is no multiple of 7, so the length is refused and not rounded down to 15
  // items.
  EXPECT_EQ(items_for_record_length(231), std::nullopt);
  EXPECT_EQ(items_for_record_length(120), std::nullopt);
  EXPECT_EQ(items_for_record_length(0), std::nullopt);
}

// Records by length, each run of `count` records of `bytes` bytes, lines from 2.
struct Run {
  std::size_t bytes;
  int count;
};

RecordLengths records_of(const std::vector<Run>& runs) {
  RecordLengths records;
  std::int64_t line = 2;
  for (const Run& run : runs) {
    for (int i = 0; i < run.count; ++i) records.add(line++, run.bytes);
  }
  return records;
}

struct FindingCase {
  const char* name;
  std::optional<UnifiedHeader> header;
  std::vector<Run> records;
  // In braces: the item count given, if there is one, then whether it is trusted over the lengths
  // found, then whether a file shorter than its header says is allowed.
  ItemCountRequest request;
  // Empty in the cases that expect a refusal, so a refused file must not yield a count as well.
  std::optional<int> items;
  std::vector<std::string> refusal_says;  // empty: converted
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages in
// place of the raw bytes of the struct.
void PrintTo(const FindingCase& c, std::ostream* out) { *out << c.name; }

class FindingTheCount : public ::testing::TestWithParam<FindingCase> {};

TEST_P(FindingTheCount, GivesTheCountOrARefusalThatSaysWhy) {
  const FindingCase& c = GetParam();
  const ItemCountFinding finding = find_item_count(c.header, records_of(c.records), c.request);
  EXPECT_EQ(finding.items, c.items);
  // A converted case must leave the refusal entirely empty. A refused one is checked by fragments,
  // so its wording may change around the numbers and option names listed.
  if (c.refusal_says.empty()) {
    EXPECT_EQ(finding.refusal, "");
  } else {
    for (const std::string& part : c.refusal_says) EXPECT_THAT(finding.refusal, HasSubstr(part));
  }
}

// The line count includes the header line: 101 lines go with 100 records, and the 4 of the next
// constant with 3 records.
const UnifiedHeader k15Items{230, 101};
const UnifiedHeader k16Items{237, 4};

// The cases differ from a convertible file in a chosen point. In records_against_the_header, 4
// records and the header make the 5 lines stated, so only the 229-byte records are at fault.
// Trusting a given count settles a disagreement over lengths but not over lines: 57 records and
// the header make 58 lines against 101, refused until a short file is allowed. The last argument
// makes the case names part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, FindingTheCount,
    ::testing::Values(
        FindingCase{"from_the_header", k15Items, {{230, 100}}, {}, 15, {}},
        FindingCase{"from_the_records_without_header", std::nullopt, {{237, 3}}, {}, 16, {}},
        FindingCase{"given_and_agreeing", k16Items, {{237, 3}}, {16, false, false}, 16, {}},
        FindingCase{"given_without_anything_to_check", std::nullopt, {}, {5, false, false}, 5, {}},
        FindingCase{"header_only_gives_its_count", UnifiedHeader{230, 1}, {}, {}, 15, {}},
        FindingCase{"given_against_the_header",
                    k15Items,
                    {{230, 100}},
                    {14, false, false},
                    std::nullopt,
                    {"--items 14", "line width 230", "15 items", "--trust-items"}},
        FindingCase{"given_against_every_record",
                    std::nullopt,
                    {{237, 3}},
                    {15, false, false},
                    std::nullopt,
                    {"--items 15", "every record (237 bytes)", "16 items"}},
        FindingCase{"given_and_trusted", k15Items, {{230, 100}}, {14, true, false}, 14, {}},
        FindingCase{"records_of_mixed_lengths",
                    std::nullopt,
                    {{230, 3}, {237, 1}, {230, 1}},
                    {},
                    std::nullopt,
                    {"different lengths", "230 bytes (4 records: lines 2, 3, 4, 6)",
                     "237 bytes (1 record: line 5)"}},
        FindingCase{"records_against_the_header",
                    UnifiedHeader{230, 5},
                    {{230, 2}, {229, 2}},
                    {},
                    std::nullopt,
                    {"line width is 230 (15 items)", "229 bytes (2 records: lines 4, 5)"}},
        FindingCase{"header_width_fitting_no_count",
                    UnifiedHeader{231, 3},
                    {{231, 2}},
                    {},
                    std::nullopt,
                    {"line width 231 fits no item count", "7N + 125"}},
        FindingCase{"records_fitting_no_count",
                    std::nullopt,
                    {{200, 2}},
                    {},
                    std::nullopt,
                    {"records of 200 bytes fit no item count"}},
        FindingCase{"cells_only_layout_by_header",
                    UnifiedHeader{120, 3},
                    {{120, 2}},
                    {},
                    std::nullopt,
                    {"byte 21", "not one the program converts"}},
        FindingCase{"cells_only_layout_by_records",
                    std::nullopt,
                    {{120, 2}},
                    {15, false, false},
                    std::nullopt,
                    {"byte 21", "not one the program converts"}},
        FindingCase{
            "nothing_to_find_it_from", std::nullopt, {}, {}, std::nullopt, {"give --items N"}},
        FindingCase{"fewer_lines_than_the_header_says",
                    k15Items,
                    {{230, 57}},
                    {},
                    std::nullopt,
                    {"header says 101 lines", "holds 58", "--allow-short"}},
        FindingCase{"more_lines_than_the_header_says",
                    UnifiedHeader{230, 3},
                    {{230, 3}},
                    {},
                    std::nullopt,
                    {"header says 3 lines", "holds 4"}},
        FindingCase{
            "fewer_lines_allowed", k15Items, {{230, 57}}, {std::nullopt, false, true}, 15, {}},
        FindingCase{"short_even_when_trusted",
                    k15Items,
                    {{230, 57}},
                    {14, true, false},
                    std::nullopt,
                    {"header says 101 lines"}}),
    [](const ::testing::TestParamInfo<FindingCase>& info) { return info.param.name; });

TEST(FindingTheCount, AllowedShortFileCarriesANote) {
  const ItemCountFinding finding =
      find_item_count(k15Items, records_of({{230, 57}}), {std::nullopt, false, true});
  // Allowing the short file does not alter how the count is found: width 230 still gives 15. The
  // shortfall moves from the refusal to the note.
  EXPECT_EQ(finding.items, 15);
  EXPECT_THAT(finding.note, HasSubstr("header says 101 lines, the file holds 58"));
}

TEST(RecordLengths, KeepsBoundedDetail) {
  RecordLengths records;
  // The line number modulo 20 gives 20 different lengths, 130 to 149 bytes, each on 5000 of the
  // 100000 lines.
  for (std::int64_t line = 2; line < 100002; ++line) {
    records.add(line, static_cast<std::size_t>(130 + line % 20));
  }
  EXPECT_EQ(records.records(), 100000);
  EXPECT_EQ(records.lengths().size(), RecordLengths::kLengthsKept);
  // Eight lengths are kept in detail and go on counting after the table is full, 8 * 5000 = 40000
  // records. The other 60000 are counted only as a total.
  EXPECT_EQ(records.other_lengths(), 100000 - 8 * 5000);
  const ItemCountFinding finding = find_item_count(std::nullopt, records, {});
  EXPECT_THAT(finding.refusal, HasSubstr("records of further lengths"));
  EXPECT_THAT(finding.refusal, HasSubstr("(5000 records: lines 2, 22, 42, 62, 82, ...)"));
}

}  // namespace
}  // namespace zubrik::conversion
