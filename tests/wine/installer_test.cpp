// The Windows installer (make windows-installer) under wine: a silent install for every
// user of the machine, a run of the installed program whose report shows its message
// text through the machine-wide folder value alone, and the silent uninstaller taking
// all of it away again, except the error record, which is the user's.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <thread>

#include "wine_desktop.h"

namespace zubrik::wine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kLibraryKey = "HKLM\\Software\\Zubrik01\\MessageLibrary";
const std::string kProductKey = "HKLM\\Software\\Zubrik01";
const std::string kUninstallKey =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zubrik01";

fs::path drive_c() { return fs::path(std::getenv("WINEPREFIX")) / "drive_c"; }
fs::path install_folder() { return drive_c() / "Program Files/Zubrik01"; }
fs::path start_menu_folder() {
  return drive_c() / "ProgramData/Microsoft/Windows/Start Menu/Programs/Zubrik01";
}

// What `reg query KEY` prints, or nothing when the key is not there.
std::optional<std::string> registry_key(const std::string& key) {
  const CommandResult result = run_command({WineDesktop::wine(), "reg", "query", key}, 30s);
  if (result.exit_code != 0) return std::nullopt;
  return result.output;
}

// The user's error record as wintool lists it, with how wintool ended, for the message.
testing::AssertionResult records_error(int number) {
  const CommandResult listed = WineDesktop::tool({"registry", "Software\\Zubrik01\\RunTimeError"});
  if (listed.output.find("CODE dword " + std::to_string(number) + "\n") != std::string::npos)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "no CODE " << number << " in the error record; wintool " << listed.exit_code << ":\n"
         << listed.output;
}

bool ends_with(const std::vector<std::string>& rows, const std::vector<std::string>& tail) {
  return rows.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), rows.rbegin());
}

TEST(WindowsInstaller, InstallsForEveryUserAndTheUninstallerRemovesAllButTheUsersRecord) {
  ZUBRIK_NEED_WINE_DESKTOP();
  const fs::path installer = ZUBRIK_INSTALLER;
  if (!fs::exists(installer)) {
    GTEST_SKIP() << "no " << installer.string()
                 << ": run make windows-installer (makensis, from Debian's nsis)";
  }
  WineDesktop::record_message_library(false);  // the text can then only come from HKLM
  WineDesktop::forget_error_record();

  ASSERT_EQ(run_command({WineDesktop::wine(), installer.string(), "/S"}, 120s).exit_code, 0);
  for (const char* file : {"Zubrik01.exe", "zubrik01msg.dll", "Uninstall.exe"}) {
    EXPECT_TRUE(fs::exists(install_folder() / file)) << file;
  }
  EXPECT_TRUE(fs::exists(start_menu_folder() / "Zubrik01.lnk"));
  const std::optional<std::string> library = registry_key(kLibraryKey);
  ASSERT_TRUE(library);
  EXPECT_NE(library->find("Folder    REG_SZ    C:\\Program Files\\Zubrik01\n"), std::string::npos)
      << *library;
  EXPECT_TRUE(registry_key(kUninstallKey));

  {
    ProgramSession session;
    session.start((install_folder() / "Zubrik01.exe").string());
    session.wait_for_row("ファイル名：(例 L03_62M_47)  ?");
    session.type(std::string(kBaseName));
    session.keys({"Return"});
    session.wait_for_row("土地利用面積集計項目数([  .htm]にて確認必要)?");
    session.type("15");
    session.keys({"Return"});
    const std::vector<std::string> rows = session.wait_for_row("任意のキーを押してください");
    EXPECT_TRUE(ends_with(rows, {"L03_62M_47.txt ファイルオープン", "Zubrik01 [15行]:エラー[63]",
                                 "ファイルが見つかりません", "任意のキーを押してください"}))
        << rows.back();
    EXPECT_TRUE(records_error(63));
    session.keys({"Return"});
    EXPECT_EQ(session.wait_for_exit(), 0);
  }

  // The uninstaller starts a copy of itself in the temporary folder and returns at once:
  // wait for that copy to have removed the folder.
  run_command({WineDesktop::wine(), "C:\\Program Files\\Zubrik01\\Uninstall.exe", "/S"}, 60s);
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (fs::exists(install_folder()) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_FALSE(fs::exists(install_folder()));
  EXPECT_FALSE(fs::exists(start_menu_folder()));
  EXPECT_FALSE(registry_key(kLibraryKey));
  EXPECT_FALSE(registry_key(kProductKey));
  EXPECT_FALSE(registry_key(kUninstallKey));
  EXPECT_TRUE(records_error(63));  // the user's record stays
}

}  // namespace
}  // namespace zubrik::wine
