// Names on the Windows host: the window's title is the file name of the program as it
// was copied, wherever it lies (a trail byte 0x5C is no path separator; a folder
// character with no CP932 form changes nothing).
#include "wine_desktop.h"

namespace zubrik::wine {
namespace {

namespace fs = std::filesystem;

const std::string kBaseNameRow = "ファイル名：(例 L03_62M_47)  ?";

TEST(ProgramNames, TheTitleIsTheFileNameOfTheProgramAsCopied) {
  ZUBRIK_NEED_WINE_DESKTOP();
  const struct {
    std::string folder;
    std::string program;
    std::string title;
  } copies[] = {
      {".", "表示.exe", "表示"},       // 表 is 0x95 0x5C in CP932
      {"wé", "Copy01.exe", "Copy01"},  // é has no CP932 form
      {"wé/表", "ソé.exe", "ソ?"},     // nor in the file name: "?", as when typed
  };
  for (const auto& copy : copies) {
    ProgramSession session;
    const fs::path program = session / copy.folder / copy.program;
    fs::create_directories(program.parent_path());
    fs::copy_file(WineDesktop::windows_build() / "Zubrik01.exe", program);
    session.start_file(program, copy.title);
    session.wait_for_row(kBaseNameRow);
    const std::string title = WineDesktop::tool({"title"}).output;
    ASSERT_EQ(title.substr(0, 6), "title ") << copy.program;
    EXPECT_EQ(utf8_from_utf16le(bytes_of_hex(title.substr(6))), copy.title) << copy.program;
    session.keys({"alt+F4"});
    EXPECT_EQ(session.wait_for_exit(), 0) << copy.program;
  }
}

}  // namespace
}  // namespace zubrik::wine
