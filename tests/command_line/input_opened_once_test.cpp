// The command line's input opened once: both its names get the one open file, which
// stays open until the conversion is done, and an empty header line put in front of it
// reads at every offset as the bytes "\r\n" and then the file's.
#include "command_line/input_opened_once.h"

#include <string>

#include <gtest/gtest.h>

#include "support/memory_files.h"

namespace zubrik::command_line {
namespace {

using testing::MemoryFiles;

TEST(InputOpenedOnce, BothNamesGetTheOneOpenFileClosedOnlyAtTheEnd) {
  MemoryFiles files;
  files.stored["Mesh.TXT"] = "given";
  files.stored["Mesh.txt"] = "another file";
  files.stored["other.txt"] = "other";
  {
    InputOpenedOnce input(files, "Mesh.TXT", "Mesh.txt");
    const host::HostResult<host::FileHandle> by_run_name = input.open_for_reading("Mesh.txt");
    ASSERT_TRUE(by_run_name.ok);
    input.close(by_run_name.value);
    const host::HostResult<host::FileHandle> by_given_name = input.open_for_reading("Mesh.TXT");
    EXPECT_EQ(by_given_name.value, by_run_name.value);
    EXPECT_EQ(input.length(by_given_name.value).value, 5u);
    const host::HostResult<host::FileHandle> other = input.open_for_reading("other.txt");
    input.close(other.value);
    EXPECT_EQ(files.requested, (std::vector<std::string>{"Mesh.TXT", "other.txt"}));
    EXPECT_EQ(files.open_handles(), 1);
  }
  EXPECT_EQ(files.open_handles(), 0);
}

TEST(InputOpenedOnce, AMissingFileIsRefusedAtEachOpening) {
  MemoryFiles files;
  InputOpenedOnce input(files, "mesh.txt", "mesh.txt");
  EXPECT_FALSE(input.open_for_reading("mesh.txt").ok);
  files.stored["mesh.txt"] = "now";
  EXPECT_TRUE(input.open_for_reading("mesh.txt").ok);
}

struct ReadCase {
  std::uint64_t offset;
  std::size_t size;
  std::string bytes;
};

TEST(InputOpenedOnce, AnEmptyHeaderLineInFrontReadsAtEveryOffset) {
  MemoryFiles files;
  files.stored["mesh.txt"] = "M  record\r\n";
  InputOpenedOnce input(files, "mesh.txt", "mesh.txt");
  const host::FileHandle file = input.open_for_reading("mesh.txt").value;
  input.put_empty_header_line_in_front();
  EXPECT_EQ(input.length(file).value, 13u);
  const ReadCase cases[] = {
      {0, 100, "\r\nM  record\r\n"}, {0, 1, "\r"},         {0, 2, "\r\n"}, {1, 3, "\nM "},
      {2, 100, "M  record\r\n"},     {12, 100, "\n"},      {13, 100, ""},  {40, 100, ""},
  };
  for (const ReadCase& c : cases) {
    std::string buffer(c.size, '?');
    const host::HostResult<std::size_t> read = input.read_at(file, c.offset, buffer.data(), c.size);
    ASSERT_TRUE(read.ok) << c.offset;
    EXPECT_EQ(buffer.substr(0, read.value), c.bytes) << c.offset << " " << c.size;
  }
}

}  // namespace
}  // namespace zubrik::command_line
