// Keys that must not change what happens to the keys after them: F10 and Alt pressed
// alone do not take the keyboard into the system's menu (Alt+Space still opens it: every
// screen read goes through it).
#include "wine_desktop.h"

namespace zubrik::wine {
namespace {

const std::string kBaseNameRow = "ファイル名：(例 L03_62M_47)  ?";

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

}  // namespace
}  // namespace zubrik::wine
