// The pipe window's edges: names typed in the locale's character set reach the file
// system as UTF-8 file names, and the transcript shows them as they were typed.
#include <string>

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

TEST(PipeWindow, ACharacterWithoutACP932FormIsLeftOutOfTheAnswer) {
  ScratchFolder folder;
  write_file_bytes(folder / "ab.txt", mesh_file({}));
  // The emoji has no CP932 form: the answer is "ab".
  const ProgramResult result = run_converter(folder, "a\xF0\x9F\x98\x80" "b\n1\n\n");
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_NE(result.standard_output.find("ab.txt ファイルオープン\n"), std::string::npos)
      << result.standard_output;
}

}  // namespace
}  // namespace zubrik::e2e
