// The settings file: typed values kept apart, texts through UTF-8 and back, other keys
// and lines left alone, and a store that cannot be written left as it was.
#include "host/posix/settings_file.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace zubrik::host::posix {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("settings-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path() const { return (folder_ / "zubrik01" / "settings.ini").string(); }
  std::string content() const {
    std::ifstream file(path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  void write(const std::string& text) const {
    fs::create_directories(folder_ / "zubrik01");
    std::ofstream(path(), std::ios::binary) << text;
  }

  fs::path folder_;
};

TEST_F(SettingsFileTest, TextsAndNumbersComeBackAsTheyWent) {
  SettingsFile store(path());
  const std::string standalone = "\x93\xC6\x97\xA7\x8C^";  // "独立型" in CP932
  const std::string awkward = "a \"quoted\" \\ back\x81";  // a lone lead byte has no UTF-8 form
  ASSERT_TRUE(store.set_values("RunTimeError", {{"MODE", SettingValue::of_text(standalone)},
                                                {"LINE", SettingValue::of_number(4294967295u)},
                                                {"ODD", SettingValue::of_text(awkward)},
                                                {"EMPTY", SettingValue::of_text("")}}));
  EXPECT_EQ(store.value("RunTimeError", "MODE"), SettingValue::of_text(standalone));
  EXPECT_EQ(store.value("RunTimeError", "LINE"), SettingValue::of_number(4294967295u));
  EXPECT_EQ(store.value("RunTimeError", "ODD"), SettingValue::of_text(awkward));
  EXPECT_EQ(store.value("RunTimeError", "EMPTY"), SettingValue::of_text(""));
  EXPECT_EQ(store.value("RunTimeError", "NONE"), std::nullopt);
  EXPECT_EQ(store.value("Other", "MODE"), std::nullopt);
  EXPECT_NE(content().find("MODE = \"独立型\"\n"), std::string::npos)
      << content();  // readable UTF-8
}

TEST_F(SettingsFileTest, ReplacesItsOwnValuesAndKeepsEverythingElse) {
  write(
      "# kept\n[MessageLibrary]\nFolder = \"/lib\"\n[RunTimeError]\nLINE = 15\nXLINE = "
      "20\n[Last]\nA = 1\n");
  SettingsFile store(path());
  ASSERT_TRUE(store.set_values("RunTimeError", {{"LINE", SettingValue::of_number(34)},
                                                {"CODE", SettingValue::of_number(64)}}));
  EXPECT_EQ(content(),
            "# kept\n[MessageLibrary]\nFolder = \"/lib\"\n[RunTimeError]\nLINE = 34\nXLINE = "
            "20\nCODE = 64\n"
            "[Last]\nA = 1\n");
  ASSERT_TRUE(store.set_values("New", {{"B", SettingValue::of_number(2)}}));
  EXPECT_EQ(store.value("New", "B"), SettingValue::of_number(2));
  EXPECT_EQ(store.value("MessageLibrary", "Folder"), SettingValue::of_text("/lib"));
}

TEST_F(SettingsFileTest, ValuesThatAreNotWellFormedGiveNothing) {
  write("[K]\nA = 12x\nB = \"open\nC = \"bad \\xZZ\"\nD =\n");
  SettingsFile store(path());
  for (const char* name : {"A", "B", "C", "D"})
    EXPECT_EQ(store.value("K", name), std::nullopt) << name;
}

TEST_F(SettingsFileTest, AFileWhereItsFolderShouldBeLeavesEverythingAsItWas) {
  fs::create_directories(folder_);
  std::ofstream(folder_ / "zubrik01") << "not a folder";
  SettingsFile store(path());
  EXPECT_FALSE(store.set_values("RunTimeError", {{"LINE", SettingValue::of_number(1)}}));
  EXPECT_TRUE(fs::is_regular_file(folder_ / "zubrik01"));
}

}  // namespace
}  // namespace zubrik::host::posix
