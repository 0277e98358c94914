// Keys that must not change what happens to the keys after them: F10 and Alt pressed
// alone do not take the keyboard into the system's menu (Alt+Space still opens it: every
// screen read goes through it), and keys typed while the program is busy just before a
// report are dropped with the key queue instead of ending the report's key wait.
#include <thread>

#include "wine_desktop.h"

namespace zubrik::wine {
namespace {

using namespace std::chrono_literals;

const std::string kBaseNameRow = "ファイル名：(例 L03_62M_47)  ?";
const std::string kItemCountRow = "土地利用面積集計項目数([  .htm]にて確認必要)?";
const std::string kWaitRow = "任意のキーを押してください";

TEST(WindowKeys, F10AndAltAloneLeaveTheKeysAfterThemToTheAnswer) {
  ZUBRIK_NEED_WINE_DESKTOP();
  ProgramSession session;
  session.start();
  session.wait_for_row(kBaseNameRow);
  for (const std::string key : {"F10", "Alt_L"}) {
    session.type("ab");
    session.keys({key});
    session.type("cd");
    session.keys({"Escape"});  // leaves a menu; ignored by the answer
    session.type("e");
    const std::vector<std::string> rows =
        session.wait_for_screen([](const std::vector<std::string>& rows) { return !rows.empty(); });
    EXPECT_EQ(rows.front(), kBaseNameRow + " abcde") << key;
    session.keys({"shift+Home"});  // erases the answer for the next key
  }
}

TEST(WindowKeys, KeysTypedJustBeforeAReportDoNotEndItsKeyWait) {
  ZUBRIK_NEED_WINE_DESKTOP();
  WineDesktop::record_message_library(false);
  ProgramSession session;
  // Opening slow.txt keeps this build busy for 3 s, handling no messages, before the
  // missing file is reported.
  session.start("Zubrik01F.exe");
  session.wait_for_row(kBaseNameRow);
  session.type("slow");
  session.keys({"Return"});
  session.wait_for_row(kItemCountRow);
  session.type("15");
  session.keys({"Return"});
  std::this_thread::sleep_for(300ms);
  session.type("xyz");
  session.keys({"Return"});

  const std::vector<std::string> rows = session.wait_for_row(kWaitRow);
  EXPECT_EQ(rows.back(), kWaitRow);
  EXPECT_EQ(session.wait_for_exit(2s), std::nullopt) << "the key wait ended by itself";
  EXPECT_TRUE(session.window_shown());
  session.keys({"space"});
  EXPECT_EQ(session.wait_for_exit(), 0);
}

}  // namespace
}  // namespace zubrik::wine
