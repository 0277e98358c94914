// Finding the item count from a mesh file's header line and record lengths.
#include "conversion/item_count_finder.h"

#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/mesh_record.h"
#include "support/record_runs.h"

namespace zubrik::conversion {

// A finding's values, for a failure message (beside ItemCountFinding for gtest to find).
void PrintTo(const ItemCountFinding& f, std::ostream* out) {
  *out << "{outcome " << static_cast<int>(f.outcome) << ", items "
       << (f.items ? std::to_string(*f.items) : "none") << ", lines " << f.header_lines << "/"
       << f.lines_held << ", length " << f.length << " by source " << static_cast<int>(f.source)
       << ", file_items " << f.file_items << ", given "
       << (f.given ? std::to_string(*f.given) : "none") << "}";
}

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::RecordRun;
using testing::records_of;

// A unified-layout header line: layer code, agency, data code, kind, year, width, lines.
std::string unified_header(int width, long lines, const char* kind = " 4") {
  // The fixed fields take 41 bytes: 3 for the layer code, 10 and 10 for the two names, 2 for the
  // kind, 4 for the year, 4 for the width at offset 29 and 8 for the line count at offset 33. The
  // tests below cut and patch the line at these offsets.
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
  // Most of these differ from the good line in one respect. Keeping 40 bytes drops just the last
  // digit of the line count, and " 2x0" replaces exactly the four width bytes at offsets 29 to 32,
  // leaving the rest in place.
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
  // A record is 125 bytes plus 7 for each item: 125 + 7 * 15 = 230, and one item more gives 237.
  EXPECT_EQ(record_length(15), 230);
  EXPECT_EQ(record_length(16), 237);
  EXPECT_EQ(items_for_record_length(230), 15);
  EXPECT_EQ(items_for_record_length(132), 1);
  EXPECT_EQ(items_for_record_length(125), std::nullopt);  // no items: not this layout
  // 231 - 125 = 106 is not a multiple of 7, so no whole number of items fits.
  EXPECT_EQ(items_for_record_length(231), std::nullopt);
  EXPECT_EQ(items_for_record_length(120), std::nullopt);
  EXPECT_EQ(items_for_record_length(0), std::nullopt);
  // 32767 is the largest count a signed 16-bit integer holds. The record of one item more has a
  // length that fits the formula, yet it gives no count.
  EXPECT_EQ(items_for_record_length(record_length(32767)), 32767);
  EXPECT_EQ(items_for_record_length(record_length(32768)), std::nullopt);  // beyond the console's
}

// The findings, built with the values their outcome goes with.
using Outcome = ItemCountOutcome;

// Fields that are not set keep their defaults, and the comparison covers them too. A count that
// was given and accepted therefore must not show up in the finding's given field.
ItemCountFinding converting(int items) {
  ItemCountFinding finding;
  finding.outcome = Outcome::counted;
  finding.items = items;
  return finding;
}

// The items stay empty unless the line difference was allowed; only then is there a count to go
// with the two line numbers.
ItemCountFinding lines_differ(Outcome outcome, std::int64_t header_lines, std::int64_t lines_held,
                              std::optional<int> items = std::nullopt) {
  ItemCountFinding finding;
  finding.outcome = outcome;
  finding.items = items;
  finding.header_lines = header_lines;
  finding.lines_held = lines_held;
  return finding;
}

// The source and length tell which measure the refusal rests on, and file_items is the count that
// measure stands for, or 0 if it fits none. No items are set, since a refused file is not
// converted.
ItemCountFinding refused(Outcome outcome, CountSource source = CountSource::header_line_width,
                         std::int64_t length = 0, int file_items = 0) {
  ItemCountFinding finding;
  finding.outcome = outcome;
  finding.source = source;
  finding.length = length;
  finding.file_items = file_items;
  return finding;
}

// Takes the finding by value, so the expected finding is a changed copy. It is used where a count
// was given but the file was refused all the same.
ItemCountFinding with_given(ItemCountFinding finding, int given) {
  finding.given = given;
  return finding;
}

constexpr CountSource kHeader = CountSource::header_line_width;
constexpr CountSource kRecords = CountSource::every_record;

// Records are written as runs of a length and how many records have it. The request's three values
// are the given count, whether it is trusted over the file's layout, and whether a differing line
// count is allowed.
struct FindingCase {
  const char* name;
  std::optional<UnifiedHeader> header;
  std::vector<RecordRun> records;
  ItemCountRequest request;
  ItemCountFinding finding;
};

// With this, gtest names the case in its messages instead of dumping the bytes of the struct.
void PrintTo(const FindingCase& c, std::ostream* out) { *out << c.name; }

class FindingTheCount : public ::testing::TestWithParam<FindingCase> {};

TEST_P(FindingTheCount, GivesTheCountOrWhyNot) {
  const FindingCase& c = GetParam();
  const ItemCountFinding finding = find_item_count(c.header, records_of(c.records), c.request);
  EXPECT_EQ(finding, c.finding);
  // The count is there exactly when the file is converted.
  const bool converts = finding.outcome == Outcome::counted ||
                        finding.outcome == Outcome::counted_although_line_count_differs;
  // Checked in both directions: a refusal that still carried a count would fail here as much as a
  // conversion without one.
  EXPECT_EQ(finding.items.has_value(), converts);
}

// The line count includes the header line itself, so 101 lines go with 100 records and 4 lines
// with 3 records.
const UnifiedHeader k15Items{230, 101};
const UnifiedHeader k16Items{237, 4};

// The cases also fix which reason wins. A differing line count is reported even when the given
// count is trusted, because trust sets aside only the layout's objections; allowing the difference
// lets the layout be judged next. Where there is a header its width is the measure, and the
// records' own length serves only without one. Lines held are the records plus the header: 57
// records make 58 lines.
INSTANTIATE_TEST_SUITE_P(
    Files, FindingTheCount,
    ::testing::Values(
        FindingCase{"from_the_header", k15Items, {{230, 100}}, {}, converting(15)},
        FindingCase{
            "from_the_records_without_header", std::nullopt, {{237, 3}}, {}, converting(16)},
        FindingCase{"given_and_agreeing", k16Items, {{237, 3}}, {16, false, false}, converting(16)},
        FindingCase{
            "given_without_anything_to_check", std::nullopt, {}, {5, false, false}, converting(5)},
        FindingCase{"header_only_gives_its_count", UnifiedHeader{230, 1}, {}, {}, converting(15)},
        FindingCase{"given_against_the_header",
                    k15Items,
                    {{230, 100}},
                    {14, false, false},
                    with_given(refused(Outcome::given_against_the_file, kHeader, 230, 15), 14)},
        FindingCase{"given_against_every_record",
                    std::nullopt,
                    {{237, 3}},
                    {15, false, false},
                    with_given(refused(Outcome::given_against_the_file, kRecords, 237, 16), 15)},
        FindingCase{"given_and_trusted", k15Items, {{230, 100}}, {14, true, false}, converting(14)},
        FindingCase{"given_and_trusted_over_a_layout_refused",
                    std::nullopt,
                    {{120, 2}},
                    {15, true, false},
                    converting(15)},
        FindingCase{"records_of_mixed_lengths",
                    std::nullopt,
                    {{230, 3}, {237, 1}, {230, 1}},
                    {},
                    refused(Outcome::records_of_different_lengths)},
        FindingCase{"records_of_mixed_lengths_given",
                    std::nullopt,
                    {{230, 3}, {237, 1}},
                    {15, false, false},
                    with_given(refused(Outcome::records_of_different_lengths), 15)},
        FindingCase{"records_against_the_header",
                    UnifiedHeader{230, 5},
                    {{230, 2}, {229, 2}},
                    {},
                    refused(Outcome::records_against_header, kHeader, 230, 15)},
        FindingCase{"one_other_length_against_the_header",
                    UnifiedHeader{230, 3},
                    {{237, 2}},
                    {16, false, false},
                    with_given(refused(Outcome::records_against_header, kHeader, 230, 15), 16)},
        FindingCase{"header_width_fitting_no_count",
                    UnifiedHeader{231, 3},
                    {{231, 2}},
                    {},
                    refused(Outcome::length_fits_no_count, kHeader, 231)},
        FindingCase{"records_fitting_no_count",
                    std::nullopt,
                    {{200, 2}},
                    {},
                    refused(Outcome::length_fits_no_count, kRecords, 200)},
        FindingCase{"cells_only_layout_by_header",
                    UnifiedHeader{120, 3},
                    {{120, 2}},
                    {},
                    refused(Outcome::cells_only_layout, kHeader, 120)},
        FindingCase{"cells_only_layout_by_records",
                    std::nullopt,
                    {{120, 2}},
                    {15, false, false},
                    with_given(refused(Outcome::cells_only_layout, kRecords, 120), 15)},
        FindingCase{"nothing_to_find_it_from",
                    std::nullopt,
                    {},
                    {},
                    refused(Outcome::nothing_to_count_from)},
        FindingCase{"fewer_lines_than_the_header_says",
                    k15Items,
                    {{230, 57}},
                    {},
                    lines_differ(Outcome::line_count_differs, 101, 58)},
        FindingCase{"more_lines_than_the_header_says",
                    UnifiedHeader{230, 3},
                    {{230, 3}},
                    {},
                    lines_differ(Outcome::line_count_differs, 3, 4)},
        FindingCase{"fewer_lines_allowed",
                    k15Items,
                    {{230, 57}},
                    {std::nullopt, false, true},
                    lines_differ(Outcome::counted_although_line_count_differs, 101, 58, 15)},
        FindingCase{"fewer_lines_allowed_and_trusted",
                    k15Items,
                    {{230, 57}},
                    {14, true, true},
                    lines_differ(Outcome::counted_although_line_count_differs, 101, 58, 14)},
        // Allowed, the line count is no longer the reason: the layout's refusal is.
        FindingCase{"fewer_lines_allowed_but_refused",
                    k15Items,
                    {{230, 56}, {237, 1}},
                    {std::nullopt, false, true},
                    refused(Outcome::records_against_header, kHeader, 230, 15)},
        FindingCase{"short_even_when_trusted",
                    k15Items,
                    {{230, 57}},
                    {14, true, false},
                    lines_differ(Outcome::line_count_differs, 101, 58)}),
    [](const ::testing::TestParamInfo<FindingCase>& info) { return info.param.name; });

TEST(RecordLengths, KeepsBoundedDetail) {
  RecordLengths records;
  for (std::int64_t line = 2; line < 100002; ++line) {
    records.add(line, static_cast<std::size_t>(130 + line % 20));
  }
  EXPECT_EQ(records.records(), 100000);
  ASSERT_EQ(records.lengths().size(), RecordLengths::kLengthsKept);
  // Eight lengths are kept, so the records of the other twelve, 60000 in all, are only counted.
  EXPECT_EQ(records.other_lengths(), 100000 - 8 * 5000);
  const RecordLengths::Length& first = records.lengths()[0];
  EXPECT_EQ(first.bytes, 132);
  EXPECT_EQ(first.records, 5000);
  // Each kept length remembers no more than its first five lines, here 20 apart, however many
  // records follow.
  EXPECT_THAT(first.first_lines, ElementsAre(2, 22, 42, 62, 82));
  // Losing the detail of the other lengths must not hide that the lengths differ.
  EXPECT_EQ(find_item_count(std::nullopt, records, {}).outcome,
            ItemCountOutcome::records_of_different_lengths);
}

// Two files' lengths joined are the lengths of one file holding both files' records: the
// same counts, the same first lines (the later file's counted on), the same overflow
// where the later file kept every length of its own.
TEST(RecordLengths, JoinedAsOneFilesLengths) {
  const auto length_of = [](std::int64_t line) { return static_cast<std::size_t>(130 + line); };
  RecordLengths earlier;
  RecordLengths later;
  RecordLengths whole;
  constexpr std::int64_t kEarlierLines = 40;
  for (std::int64_t line = 2; line <= kEarlierLines; ++line) {
    earlier.add(line, length_of(line % 5));  // five lengths, 130 to 134
    whole.add(line, length_of(line % 5));
  }
  for (std::int64_t line = 2; line <= 60; ++line) {
    // Eight lengths, 132 to 139: three of them the earlier file's, five more than are kept.
    later.add(line, length_of(2 + line % 8));
    whole.add(kEarlierLines - 1 + line, length_of(2 + line % 8));
  }
  // The earlier file has met 132, 133, 134, 130 and 131, so three places are free. The later file
  // brings 135 to 139 in that order: 135 to 137 are kept, and the records of 138 and 139 must go
  // to the overflow, 7 of each.
  earlier.join(later, kEarlierLines - 1);
  // Makes sure that the data really overflows; otherwise the comparison of the other lengths would
  // only set 0 against 0.
  ASSERT_GT(whole.other_lengths(), 0);
  EXPECT_EQ(earlier.records(), whole.records());
  EXPECT_EQ(earlier.other_lengths(), whole.other_lengths());
  ASSERT_EQ(earlier.lengths().size(), whole.lengths().size());
  // Compared place by place, so the joined lengths must also stand in the order in which one file
  // would have met them.
  for (std::size_t i = 0; i < whole.lengths().size(); ++i) {
    EXPECT_EQ(earlier.lengths()[i].bytes, whole.lengths()[i].bytes) << i;
    EXPECT_EQ(earlier.lengths()[i].records, whole.lengths()[i].records) << i;
    EXPECT_THAT(earlier.lengths()[i].first_lines, ElementsAreArray(whole.lengths()[i].first_lines))
        << i;
  }
}

}  // namespace
}  // namespace zubrik::conversion
