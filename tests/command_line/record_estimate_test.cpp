// The progress line's total for a file before it is converted: the header's line count,
// else the file's length over its first record's.
#include "command_line/record_estimate.h"

#include <vector>

#include <gtest/gtest.h>

namespace zubrik::command_line {
namespace {

// A unified-layout header line: "H", agency, data code, kind 4, year, width, line count.
std::string unified_header(int width, int lines) {
  char line[64];
  std::snprintf(line, sizeof line, "H  %-10s%-10s 41987%4d%8d", "agency", "L03-62M", width, lines);
  return line;
}

TEST(RecordEstimate, TakesTheHeadersLineCountElseTheLengthOverTheFirstRecord) {
  const std::string record(230, 'M');
  const std::string other_header = "some other header";
  struct Case {
    const char* name;
    std::string start;
    std::uint64_t length;
    std::uint64_t records;
  };
  const std::vector<Case> cases{
      {"unified header, CR LF", unified_header(230, 101) + "\r\n" + record + "\r\n", 999999, 100},
      {"unified header, LF only", unified_header(230, 6401) + "\n", 100, 6400},
      {"unified header of the header alone", unified_header(230, 1) + "\r\n", 25, 0},
      {"other header, CR LF records", other_header + "\r\n" + record + "\r\n", 19 + 100 * 232, 100},
      {"other header, last record without its line end", other_header + "\r\n" + record + "\r\n",
       19 + 100 * 232 - 2, 100},
      {"a header line and nothing more", other_header + "\r\n", 19, 0},
      {"no line end at all", std::string(300, 'x'), 300, 0},
      {"a first record longer than what was read", other_header + "\r\n" + record, 1'000'000, 1},
      {"empty file", "", 0, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(estimated_records(test.start, test.length), test.records);
  }
}

}  // namespace
}  // namespace zubrik::command_line
