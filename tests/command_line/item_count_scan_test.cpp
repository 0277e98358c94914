// The item-count scan against an in-memory file: what it takes line 1 for, which line
// ends it finds the file's lines end in, and a stop raised before it begins.
#include "command_line/item_count_scan.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_files.h"

namespace zubrik::command_line {
namespace {

using testing::MemoryFiles;

// A record of 2 items (139 bytes) with the layer code "M" in bytes 1-3, or another
// beginning of 5 bytes.
std::string record(std::string_view beginning = "M    ") {
  // The beginning, the 8 and 5 bytes after it and three fields of 7 make 39 bytes; the 100 behind
  // them bring the line to 139, which is 7 * 2 + 125. Another beginning must also be 5 bytes long,
  // or the length no longer says 2 items.
  return std::string(beginning) + "53394610" + "     " + "      5" + "     12" + "     17" +
         std::string(100, 'F');
}

// A unified-layout header for 2-item records (line width 139) and `lines` lines.
std::string unified_header(int lines) {
  // The count is right-aligned in 8 columns, so 3 becomes seven spaces and "3". It may have at
  // most 8 digits, because the padding is an unsigned difference.
  const std::string count = std::to_string(lines);
  return "H  KOKUDO    L03-51M    41976 139" + std::string(8 - count.size(), ' ') + count;
}

// The in-memory file is gone once this returns, so a test that must see which files were asked for
// makes its own MemoryFiles.
ItemCountScan scan(const std::string& bytes, bool stop_raised = false) {
  MemoryFiles files;
  files.stored["mesh.txt"] = bytes;
  const std::atomic<bool> stop{stop_raised};
  return scan_item_count(files, "mesh.txt", {}, stop);
}

struct FirstLineCase {
  const char* what;
  std::vector<std::string> lines;  // each ended by CR LF, then 0x1A
  bool headerless;
  std::int64_t records;
  std::optional<int> items;  // found from them
};

TEST(ItemCountScan, LineOneIsARecordOnlyWhenItLooksLikeOneAndHasTheRecordsLength) {
  const FirstLineCase cases[] = {
      {"a unified header", {unified_header(3), record(), record()}, false, 2, 2},
      {"a record of the records' length", {record(), record(), record()}, true, 3, 2},
      {"a record alone", {record()}, true, 1, 2},
      {"a line with the layer code, of another length", {record() + "x", record()}, false, 1, 2},
      {"the layer code, but the records' lengths differ",
       {record(), record(), record() + "x"},
       false,
       2,
       std::nullopt},
      {"the records' length, without the layer code",
       {record("13101"), record(), record()},
       false,
       2,
       2},
      {"the layer code alone, of no record's length", {"M  header"}, false, 0, std::nullopt},
      {"an ordinary header line", {"header line", record(), record()}, false, 2, 2},
  };
  for (const FirstLineCase& c : cases) {
    std::string bytes;
    for (const std::string& line : c.lines) bytes += line + "\r\n";
    // The final 0x1A must not count as a line: "M  header" alone still gives 0 records.
    const ItemCountScan found = scan(bytes + "\x1a");
    EXPECT_EQ(found.headerless, c.headerless) << c.what;
    EXPECT_EQ(found.records.records(), c.records) << c.what;
    EXPECT_EQ(found.header_line, c.headerless ? "" : c.lines.front()) << c.what;
    EXPECT_EQ(found.finding.items, c.items) << c.what;
  }
}

// Lines are numbered from 1, the header line included, and CR LF counts as a carriage return end.
// A header ending in LF before CR LF records therefore gives 2 and 1.
struct LineEndsCase {
  const char* what;
  std::string bytes;
  textio::LineEnds line_ends;
  std::optional<std::pair<std::int64_t, std::int64_t>> mixed;  // first CR line, first LF line
};

TEST(ItemCountScan, LineFeedLineEndsOnlyForAFileWithoutCarriageReturns) {
  const std::string h = "header line";
  const std::string r = record();
  constexpr auto kConsoles = textio::LineEnds::carriage_return;
  constexpr auto kLineFeed = textio::LineEnds::carriage_return_or_line_feed;
  const LineEndsCase cases[] = {
      {"CR LF", h + "\r\n" + r + "\r\n" + r + "\r\n\x1a", kConsoles, std::nullopt},
      {"CR", h + "\r" + r + "\r" + r + "\r", kConsoles, std::nullopt},
      {"LF", h + "\n" + r + "\n" + r + "\n\x1a", kLineFeed, std::nullopt},
      {"LF, the last line without one", h + "\n" + r + "\n" + r, kLineFeed, std::nullopt},
      {"LF after the header line, CR LF after the records", h + "\n" + r + "\r\n" + r + "\r\n",
       kConsoles, std::pair<std::int64_t, std::int64_t>{2, 1}},
      {"one record ending in LF", h + "\r\n" + r + "\r\n" + r + "\n" + r + "\r\n", kConsoles,
       std::pair<std::int64_t, std::int64_t>{1, 3}},
      {"a CR in an LF file", h + "\n" + r + "\n" + r + "\r" + r + "\n", kConsoles,
       std::pair<std::int64_t, std::int64_t>{3, 1}},
  };
  for (const LineEndsCase& c : cases) {
    const ItemCountScan found = scan(c.bytes);
    EXPECT_FALSE(found.failure) << c.what;
    // Mixed line ends are reported apart from a failure, by the two line numbers. The ASSERT
    // leaves the test before an empty optional could be dereferenced.
    if (c.mixed) {
      ASSERT_TRUE(found.mixed_line_ends) << c.what;
      EXPECT_EQ(found.mixed_line_ends->carriage_return_line, c.mixed->first) << c.what;
      EXPECT_EQ(found.mixed_line_ends->line_feed_line, c.mixed->second) << c.what;
      continue;
    }
    EXPECT_FALSE(found.mixed_line_ends) << c.what;
    EXPECT_EQ(found.line_ends, c.line_ends) << c.what;
    EXPECT_EQ(found.records.records(), 2) << c.what;
    EXPECT_EQ(found.finding.items, 2) << c.what;
  }
}

TEST(ItemCountScan, AStopRaisedBeforeItEndsItAtTheOpening) {
  MemoryFiles files;
  files.stored["mesh.txt"] = "header line\r\n" + record() + "\r\n";
  const std::atomic<bool> stop{true};
  const ItemCountScan found = scan_item_count(files, "mesh.txt", {}, stop);
  EXPECT_EQ(found.stopped_at, 15);
  // No name was asked for, so the stop is looked at before the file is opened.
  EXPECT_TRUE(files.requested.empty());
}

}  // namespace
}  // namespace zubrik::command_line
