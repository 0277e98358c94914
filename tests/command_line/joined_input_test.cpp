// The files of a set read as one mesh file: the first file's header line, every file's
// records behind it, each file's end mended so that the next begins a line, at every
// offset and in reads of any size.
#include "command_line/joined_input.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_files.h"

namespace zubrik::command_line {
namespace {

using testing::MemoryFiles;
using textio::LineEnds;

struct JoinedCase {
  std::string name;
  std::vector<std::string> files;  // bytes, in order
  std::vector<bool> headerless;    // per file; none given: every file has its header line
  LineEnds line_ends = LineEnds::carriage_return;
  std::string joined;
};

// Every byte of the joined input, read `size` bytes at a time.
std::string read_all(JoinedInput& input, host::FileHandle file, std::size_t size) {
  const host::HostResult<std::uint64_t> length = input.length(file);
  EXPECT_TRUE(length.ok);
  std::string bytes;
  std::vector<char> buffer(size);
  for (;;) {
    const host::HostResult<std::size_t> read =
        input.read_at(file, bytes.size(), buffer.data(), buffer.size());
    EXPECT_TRUE(read.ok);
    if (!read.ok || read.value == 0) break;
    bytes.append(buffer.data(), read.value);
  }
  EXPECT_EQ(bytes.size(), length.value);
  return bytes;
}

class JoinedInputOf : public ::testing::TestWithParam<JoinedCase> {};

TEST_P(JoinedInputOf, ReadsAsOneFile) {
  const JoinedCase& c = GetParam();
  MemoryFiles files;
  files.stored["other.txt"] = "other";
  std::vector<SetFile> set;
  for (std::size_t i = 0; i < c.files.size(); ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    files.stored[name] = c.files[i];
    const bool headerless = i < c.headerless.size() && c.headerless[i];
    set.push_back({files.open_for_reading(name).value, headerless, c.line_ends});
  }
  const JoinedParts parts = joined_parts(files, set);
  ASSERT_FALSE(parts.refused_file);
  JoinedInput input(files, "all.txt", parts.parts, set.front().headerless);
  const host::HostResult<host::FileHandle> joined = input.open_for_reading("all.txt");
  ASSERT_TRUE(joined.ok);
  for (const std::size_t size : {std::size_t{1}, std::size_t{3}, std::size_t{32768}}) {
    EXPECT_EQ(read_all(input, joined.value, size), c.joined) << "reads of " << size;
  }
  // Any other file is itself.
  const host::HostResult<host::FileHandle> other = input.open_for_reading("other.txt");
  EXPECT_EQ(read_all(input, other.value, 64), "other");
}

INSTANTIATE_TEST_SUITE_P(
    Sets, JoinedInputOf,
    ::testing::Values(
        JoinedCase{"LaterHeaderLinesLeftOut",
                   {"H1\r\nr1\r\n", "H2\r\nr2\r\nr3\r\n", "H3\r\nr4\r\n"}, {}, LineEnds::carriage_return,
                   "H1\r\nr1\r\nr2\r\nr3\r\nr4\r\n"},
        JoinedCase{"HeaderLinesEndingInCrAlone", {"H1\rr1\r", "H2\rr2\r"}, {},
                   LineEnds::carriage_return, "H1\rr1\rr2\r"},
        JoinedCase{"LfLineEnds", {"H1\nr1\n", "H2\nr2\n"}, {},
                   LineEnds::carriage_return_or_line_feed, "H1\nr1\nr2\n"},
        // An LF inside a CR LF file's header line is no line end of it.
        JoinedCase{"AnLfInACarriageReturnHeader", {"H1\r\nr1\r\n", "H\n2\r\nr2\r\n"}, {},
                   LineEnds::carriage_return, "H1\r\nr1\r\nr2\r\n"},
        JoinedCase{"FinalEndOfFileBytesLeftOut", {"H1\r\nr1\r\n\x1a", "H2\r\nr2\r\n\x1a"}, {},
                   LineEnds::carriage_return, "H1\r\nr1\r\nr2\r\n"},
        JoinedCase{"ALastLineWithoutItsLineEnd", {"H1\r\nr1", "H2\r\nr2\x1a", "H3\r\nr3"}, {},
                   LineEnds::carriage_return, "H1\r\nr1\r\nr2\r\nr3"},
        JoinedCase{"AFileOfItsHeaderLineAlone", {"H1", "H2\r\n", "H3\r\nr1\r\n"}, {},
                   LineEnds::carriage_return, "H1\r\nr1\r\n"},
        JoinedCase{"FilesWithoutHeaderLines", {"r1\r\n", "r2\r\n", "H3\r\nr3\r\n", "r4"},
                   {true, true, false, true}, LineEnds::carriage_return,
                   "\r\nr1\r\nr2\r\nr3\r\nr4"}),
    [](const auto& info) { return info.param.name; });

// A refusal is the file's that refused: a.txt's length, or (a.txt being empty, so that
// nothing of it is read) b.txt's header line.
TEST(JoinedParts, ARefusedReadNamesItsFile) {
  MemoryFiles files;
  files.stored["a.txt"] = "";
  files.stored["b.txt"] = "H2\r\nr2\r\n";
  const std::vector<SetFile> set{{files.open_for_reading("a.txt").value},
                                 {files.open_for_reading("b.txt").value}};
  files.refuse_next(MemoryFiles::Request::length, 5, 13);
  const JoinedParts by_length = joined_parts(files, set);
  EXPECT_EQ(by_length.refused_file, 0u);
  EXPECT_EQ(by_length.refusal.host_code, 13);
  EXPECT_TRUE(by_length.parts.empty());
  files.refuse_next(MemoryFiles::Request::read, 5, 14);
  const JoinedParts by_read = joined_parts(files, set);
  EXPECT_EQ(by_read.refused_file, 1u);
  EXPECT_EQ(by_read.refusal.host_code, 14);
  EXPECT_FALSE(joined_parts(files, set).refused_file);
}

}  // namespace
}  // namespace zubrik::command_line
