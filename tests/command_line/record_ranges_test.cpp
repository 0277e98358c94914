// Cutting a mesh file into ranges of whole records: behind the header line, adjoining,
// each beginning at a line's first byte, near equal shares; files that cannot be cut.
#include "command_line/record_ranges.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_files.h"

namespace zubrik::command_line {
namespace {

using testing::MemoryFiles;

std::optional<InputRanges> cut(const std::string& bytes, std::size_t count) {
  MemoryFiles files;
  files.stored["m.txt"] = bytes;
  const host::HostResult<host::FileHandle> input = files.open_for_reading("m.txt");
  return cut_into_ranges(files, input.value, bytes.size(), count);
}

std::string lines(const std::string& end, int count, std::size_t length = 40) {
  std::string bytes = "header" + end;
  for (int i = 0; i < count; ++i) bytes += std::string(length, static_cast<char>('a' + i % 26)) + end;
  return bytes;
}

// Ranges adjoin from the header's end to the file's end, and each begins a line.
void expect_whole_lines(const std::string& bytes, const InputRanges& ranges,
                        std::uint64_t header_end) {
  EXPECT_EQ(ranges.header_end, header_end);
  ASSERT_FALSE(ranges.ranges.empty());
  EXPECT_EQ(ranges.ranges.front().start, header_end);
  EXPECT_EQ(ranges.ranges.back().end, bytes.size());
  for (std::size_t i = 0; i < ranges.ranges.size(); ++i) {
    const InputRange& range = ranges.ranges[i];
    EXPECT_LT(range.start, range.end);
    if (i > 0) {
      EXPECT_EQ(range.start, ranges.ranges[i - 1].end);
    }
    EXPECT_EQ(bytes[range.start - 1], '\n') << "range " << i << " begins within a line";
  }
}

struct Cut {
  std::string what;
  std::string bytes;
  std::size_t count;
  std::uint64_t header_end;
  std::size_t ranges;  // how many it gives
};
void PrintTo(const Cut& cut, std::ostream* out) { *out << cut.what; }

class CutIntoRanges : public ::testing::TestWithParam<Cut> {};

TEST_P(CutIntoRanges, GivesWholeLinesBehindTheHeader) {
  const Cut& given = GetParam();
  const std::optional<InputRanges> ranges = cut(given.bytes, given.count);
  ASSERT_TRUE(ranges);
  EXPECT_EQ(ranges->ranges.size(), given.ranges);
  expect_whole_lines(given.bytes, *ranges, given.header_end);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CutIntoRanges,
    ::testing::Values(Cut{"CrLfLines", lines("\r\n", 100), 4, 8, 4},
                      Cut{"LfLines", lines("\n", 100), 4, 7, 4},
                      Cut{"WithTheFinalEndOfFileByte", lines("\r\n", 100) + "\x1a", 5, 8, 5},
                      Cut{"LastLineWithoutItsEnd", lines("\r\n", 100) + "last", 3, 8, 3},
                      // Two lines cannot make ten ranges.
                      Cut{"FewerLinesThanShares", lines("\r\n", 2, 1000), 10, 8, 2},
                      Cut{"OneRange", lines("\r\n", 100), 1, 8, 1},
                      // The empty header line put in front of a headerless file.
                      Cut{"EmptyHeaderLine", "\r\n" + lines("\r\n", 50).substr(8), 3, 2, 3},
                      // Lines longer than a share: the next line end makes the cut.
                      Cut{"LinesLongerThanAShare", lines("\r\n", 6, 70000), 12, 8, 6}),
    [](const auto& info) { return info.param.what; });

TEST(CutIntoRanges, NearEqualShares) {
  const std::string bytes = lines("\r\n", 1000);
  const std::optional<InputRanges> ranges = cut(bytes, 8);
  ASSERT_TRUE(ranges);
  ASSERT_EQ(ranges->ranges.size(), 8u);
  for (const InputRange& range : ranges->ranges) {
    EXPECT_NEAR(static_cast<double>(range.end - range.start), (bytes.size() - 8) / 8.0, 42);
  }
}

TEST(CutIntoRanges, NotWhereNoLineEndFollowsTheHeader) {
  EXPECT_FALSE(cut("", 4));
  EXPECT_FALSE(cut("header only\r\n", 4));           // no record behind it
  EXPECT_FALSE(cut(std::string(40000, 'x') + "\r\nrecord\r\n", 4));  // longer than a line may be
  EXPECT_FALSE(cut("no line end at all", 4));
}

// Lines ending in CR alone have no LF to cut behind: one range.
TEST(CutIntoRanges, LinesEndingInCarriageReturnsAloneAreOneRange) {
  const std::string bytes = lines("\r", 100);
  const std::optional<InputRanges> ranges = cut(bytes, 4);
  ASSERT_TRUE(ranges);
  EXPECT_EQ(ranges->header_end, 7u);
  ASSERT_EQ(ranges->ranges.size(), 1u);
  EXPECT_EQ(ranges->ranges[0].end, bytes.size());
}

}  // namespace
}  // namespace zubrik::command_line
