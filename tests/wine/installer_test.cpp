// The Windows installer (make windows-installer) under wine: a silent install for every
// user of the machine, a run of the installed program whose report shows its message
// text through the machine-wide folder value alone, the console program found at any
// prompt through the PATH of all users, and the silent uninstaller taking all of it away
// again, except the error record, which is the user's; an installation into another
// folder leaves one registered installation, and an uninstaller elsewhere removes only
// what names its own folder.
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

const std::string kEnvironmentKey =
    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// The first line of --version; the copyright and licence lines follow it.
const std::string kVersionLine = "zubrik01 " ZUBRIK_VERSION "\n";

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

// The PATH of all users, as `reg query` prints its value.
std::string machine_path() {
  return run_command({WineDesktop::wine(), "reg", "query", kEnvironmentKey, "/v", "Path"}, 30s)
      .output;
}

// `cmd /c zubrik01 --version` in a folder of no installation: found through the PATH.
CommandResult version_at_a_prompt() {
  const fs::path elsewhere = WineDesktop::scratch() / "elsewhere";
  fs::create_directories(elsewhere);
  return run_command({"sh", "-c",
                      "cd '" + elsewhere.string() + "' && '" + WineDesktop::wine() +
                          "' cmd /c zubrik01 --version"},
                     60s);
}

// Runs an uninstaller silently; it starts a copy of itself in the temporary folder and
// returns at once, so the wait is for `gone` to be gone.
void uninstall(const std::string& uninstaller, const fs::path& gone) {
  run_command({WineDesktop::wine(), uninstaller, "/S"}, 60s);
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (fs::exists(gone) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(100ms);
  }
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
  for (const char* file : {"Zubrik01.exe", "zubrik01.com", "zubrik01msg.dll", "Uninstall.exe",
                           "README.txt", "LICENSE.txt"}) {
    EXPECT_TRUE(fs::exists(install_folder() / file)) << file;
  }
  const std::string readme = file_bytes(install_folder() / "README.txt");
  EXPECT_EQ(readme.substr(0, 12), "# Zubrik01\r\n") << "the README as text, CR LF";
  const std::string licence = file_bytes(install_folder() / "LICENSE.txt");
  EXPECT_EQ(licence.substr(0, 13), "MIT License\r\n") << "the MIT licence as text, CR LF";
  EXPECT_NE(machine_path().find(";C:\\Program Files\\Zubrik01\n"), std::string::npos)
      << machine_path();
  const CommandResult at_a_prompt = version_at_a_prompt();
  EXPECT_EQ(at_a_prompt.exit_code, 0);
  EXPECT_TRUE(at_a_prompt.output.starts_with(kVersionLine)) << at_a_prompt.output;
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

  uninstall("C:\\Program Files\\Zubrik01\\Uninstall.exe", install_folder());
  EXPECT_FALSE(fs::exists(install_folder()));
  EXPECT_EQ(machine_path().find("Zubrik01"), std::string::npos) << machine_path();
  EXPECT_FALSE(version_at_a_prompt().output.starts_with(kVersionLine));
  EXPECT_FALSE(fs::exists(start_menu_folder()));
  EXPECT_FALSE(registry_key(kLibraryKey));
  EXPECT_FALSE(registry_key(kProductKey));
  EXPECT_FALSE(registry_key(kUninstallKey));
  EXPECT_TRUE(records_error(63));  // the user's record stays
}

TEST(WindowsInstaller, AnInstallationIntoAnotherFolderLeavesOneRegisteredInstallation) {
  ZUBRIK_NEED_WINE_DESKTOP();
  const fs::path installer = ZUBRIK_INSTALLER;
  if (!fs::exists(installer)) GTEST_SKIP() << "no " << installer.string();
  const fs::path first = drive_c() / "ZubrikA";
  const fs::path second = drive_c() / "ZubrikB";
  ASSERT_EQ(run_command({WineDesktop::wine(), installer.string(), "/S", "/D=C:\\ZubrikA"}, 120s)
                .exit_code,
            0);
  ASSERT_TRUE(fs::exists(first / "zubrik01.com"));
  ASSERT_EQ(run_command({WineDesktop::wine(), installer.string(), "/S", "/D=C:\\ZubrikB"}, 120s)
                .exit_code,
            0);
  EXPECT_FALSE(fs::exists(first)) << "the earlier folder stays behind unregistered";
  EXPECT_TRUE(fs::exists(second / "zubrik01.com"));
  const std::optional<std::string> registered = registry_key(kUninstallKey);
  ASSERT_TRUE(registered);
  EXPECT_NE(registered->find("InstallLocation    REG_SZ    C:\\ZubrikB\n"), std::string::npos)
      << *registered;
  std::string path = machine_path();
  EXPECT_EQ(path.find("C:\\ZubrikA"), std::string::npos) << path;
  EXPECT_NE(path.find(";C:\\ZubrikB\n"), std::string::npos) << path;

  // An uninstaller left in another folder (a copy of an old installation's) removes
  // nothing of the installation in C:\ZubrikB.
  fs::create_directories(first);
  fs::copy_file(second / "Uninstall.exe", first / "Uninstall.exe");
  uninstall("C:\\ZubrikA\\Uninstall.exe", first / "Uninstall.exe");
  EXPECT_FALSE(fs::exists(first / "Uninstall.exe"));
  EXPECT_TRUE(registry_key(kUninstallKey));
  const std::optional<std::string> library = registry_key(kLibraryKey);
  ASSERT_TRUE(library);
  EXPECT_NE(library->find("Folder    REG_SZ    C:\\ZubrikB\n"), std::string::npos) << *library;
  EXPECT_TRUE(fs::exists(start_menu_folder() / "Zubrik01.lnk"));
  EXPECT_NE(machine_path().find(";C:\\ZubrikB\n"), std::string::npos) << machine_path();

  uninstall("C:\\ZubrikB\\Uninstall.exe", second);
  EXPECT_FALSE(fs::exists(second));
  EXPECT_FALSE(registry_key(kUninstallKey));
  EXPECT_FALSE(registry_key(kProductKey));
  EXPECT_FALSE(fs::exists(start_menu_folder()));
  path = machine_path();
  EXPECT_EQ(path.find("Zubrik"), std::string::npos) << path;
}

}  // namespace
}  // namespace zubrik::wine
