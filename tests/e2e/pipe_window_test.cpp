// The pipe window's edges: names typed in the locale's character set reach the file
// system as UTF-8 file names, and the transcript shows them as they were typed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

TEST(PipeWindow, AJapaneseBaseNameOpensTheFilesOfThatName) {
  ScratchFolder folder;
  const std::string name = "土地利用_那覇";  // typed in UTF-8, held as CP932 inside
  write_file_bytes(folder / (name + ".txt"),
                   mesh_file({record_bytes({"53394611", {1, 2}, cell_codes('F', {{0, 0, '7'}})})}));

  const ProgramResult result = run_converter(folder, name + "\n2\n\n");
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_NE(result.standard_output.find(name + ".txt ファイルオープン\n"), std::string::npos)
      << result.standard_output;
  for (const char* suffix : {".mif", ".mid", "_2.mif", "_2.mid"}) {
    const std::string bytes = file_bytes(folder / (name + suffix));
    ASSERT_FALSE(bytes.empty()) << suffix;
    EXPECT_EQ(bytes.back(), '\x1a') << suffix;
  }
  EXPECT_EQ(file_bytes(folder / (name + ".mid")), " 1 , 2 \r\n\x1a");
}

// A piped answer is taken as typed, or refused where it shows: a byte the locale does not
// hold, a character left unfinished at the line end and one with no CP932 form each
// become "?", which the opening refuses with error 55, with a note on standard error; the
// next line is never touched. The file the answer would have named without them exists,
// so a dropped character would convert it.
TEST(PipeWindow, AnAnswerThatCannotBeTakenAsTypedIsRefusedNotChanged) {
  struct Case {
    const char* name;
    std::string answers;
    std::string file_dropping_would_open;
    std::string note;
  };
  const Case cases[] = {
      {"unfinished at the line end", "A\xE5\x9C\n15\n\n", "A", "E5 9C"},
      {"a byte not in UTF-8",
       "A\xFF"
       "B\n15\n\n",
       "AB", "FF"},
      {"no CP932 form", "A\xC3\xA9\n15\n\n", "A", "U+00E9"},
      {"an emoji",
       "a\xF0\x9F\x98\x80"
       "b\n1\n\n",
       "ab", "U+1F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string input = c.file_dropping_would_open + ".txt";
    write_file_bytes(folder / input, mesh_file({}));
    const ProgramResult result = run_converter(folder, c.answers);
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_NE(result.standard_output.find("エラー[55]"), std::string::npos)
        << result.standard_output;
    EXPECT_EQ(folder.file_names(), std::vector<std::string>{input});  // nothing converted
    EXPECT_NE(result.standard_error.find(c.note), std::string::npos) << result.standard_error;
  }
}

// An answer longer than the entry's 255 bytes is not taken cut: the input ends there, with
// a note, and nothing is opened, though a file of the cut name exists. Also when what
// passes the 255 bytes is the "?" of a character the line end left unfinished.
TEST(PipeWindow, AnAnswerLongerThanTheEntryEndsTheInput) {
  struct Case {
    const char* name;
    std::string tail;  // after the first 255 bytes
  };
  const Case cases[] = {
      {"a 261-byte name", "_other"},
      {"an unfinished character after 255 bytes", "\xE5\x9C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string prefix = folder.work().string() + "/";
    ASSERT_LT(prefix.size(), 200u);
    const std::string cut = prefix + std::string(255 - prefix.size(), 'n');
    write_file_bytes(cut + ".txt", mesh_file({}));
    const ProgramResult result = run_converter(folder, cut + c.tail + "\n1\n\n");
    ASSERT_EQ(result.exit_code, 0);
    // The cut answer is never taken: the item count is never asked, nothing is opened.
    EXPECT_EQ(result.standard_output.find("土地利用面積集計項目数"), std::string::npos)
        << result.standard_output;
    EXPECT_EQ(result.standard_output.find("ファイルオープン"), std::string::npos);
    EXPECT_EQ(folder.file_names().size(), 1u);  // the input file alone, no layer
    EXPECT_NE(result.standard_error.find("longer than the entry's 255 bytes"), std::string::npos)
        << result.standard_error;
  }
}

}  // namespace
}  // namespace zubrik::e2e
