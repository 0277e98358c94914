// Names on the Windows host: the window's title is the file name of the program as it
// was copied, wherever it lies (a trail byte 0x5C is no path separator; a folder
// character with no CP932 form changes nothing), and a device name answered as the base
// name is refused at the opening instead of being opened.
#include "wine_desktop.h"

namespace zubrik::wine {
namespace {

namespace fs = std::filesystem;

const std::string kBaseNameRow = "ファイル名：(例 L03_62M_47)  ?";
const std::string kItemCountRow = "土地利用面積集計項目数([  .htm]にて確認必要)?";
const std::string kWaitRow = "任意のキーを押してください";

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

TEST(ProgramNames, ADeviceNameAsTheBaseNameIsRefusedAtTheOpening) {
  ZUBRIK_NEED_WINE_DESKTOP();
  WineDesktop::record_message_library(false);  // the report then has no text row
  for (const std::string base_name : {"NUL", "sub\\Con"}) {
    WineDesktop::forget_error_record();
    ProgramSession session;
    session.start();
    session.wait_for_row(kBaseNameRow);
    session.type(base_name);
    session.keys({"Return"});
    session.wait_for_row(kItemCountRow);
    session.type("15");
    session.keys({"Return"});
    const std::vector<std::string> rows = session.wait_for_row(kWaitRow);
    ASSERT_GE(rows.size(), 3u) << base_name;
    EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()),
              (std::vector<std::string>{base_name + ".txt ファイルオープン",
                                        "Zubrik01 [15行]:エラー[55]", kWaitRow}))
        << base_name;
    EXPECT_EQ(WineDesktop::error_record()["CODE"], "55") << base_name;
    session.keys({"space"});
    EXPECT_EQ(session.wait_for_exit(), 0) << base_name;
  }
}

}  // namespace
}  // namespace zubrik::wine
