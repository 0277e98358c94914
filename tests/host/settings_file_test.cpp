// The settings file: typed values kept apart, texts through UTF-8 and back, other keys
// and lines left alone, a store that cannot be written left as it was, only a regular
// file of bounded size read (never waiting), links written through, and where the
// user's store lives without HOME.
#include "host/posix/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>

#include <gtest/gtest.h>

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

// NEC's selection of IBM's extension has the same characters as IBM's own codes: in UTF-8
// it would read back as the other code, so it is kept as its bytes.
TEST_F(SettingsFileTest, ACodeCP932HasTwiceComesBackAsItsOwnBytes) {
  SettingsFile store(path());
  const std::string nec_selected = "\xed\x40\xfa\x5c";  // 纊 twice: ED40, then IBM's FA5C
  ASSERT_TRUE(store.set_values("K", {{"T", SettingValue::of_text(nec_selected)}}));
  EXPECT_EQ(store.value("K", "T"), SettingValue::of_text(nec_selected));
  EXPECT_NE(content().find("T = \"\\xED\\x40纊\""), std::string::npos) << content();
}

// What is at the store's name and is not a regular file of at most 64 KiB is no store:
// nothing is read from it (a FIFO or a device never holds the program), no record is
// written over it, and it stays as it was. A store is never written past the bound
// either, so that what is written can always be read back.
TEST_F(SettingsFileTest, OnlyARegularFileOfBoundedSizeIsAStore) {
  const std::string section = "[K]\nA = 1\n";
  auto padded = [&](std::size_t size) {
    return section + std::string(size - section.size() - 1, '#') + "\n";
  };
  struct Case {
    const char* name;
    void (*make)(const std::string& path, const std::string& text);
    std::string text;
    bool is_store;
    bool written = false;
  };
  const auto file = [](const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  };
  const auto long_line = [](const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_EQ(::truncate(path.c_str(), 50 << 20), 0);  // a 50 MB line, sparse
  };
  const auto zero_device = [](const std::string& path, const std::string&) {
    fs::create_symlink("/dev/zero", path);
  };
  const auto fifo = [](const std::string& path, const std::string&) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  };
  const auto folder = [](const std::string& path, const std::string&) {
    fs::create_directory(path);
  };
  const Case cases[] = {
      {"a store a record fits in", file, padded((64 << 10) - 6), true, true},
      {"a store of 64 KiB: read, but no record past the bound", file, padded(64 << 10), true},
      {"a store of 64 KiB and a byte", file, padded((64 << 10) + 1), false},
      {"a 50 MB line", long_line, "[K]\nA = 1\nB = \"", false},
      {"a link to /dev/zero", zero_device, "", false},
      {"a FIFO", fifo, "", false},
      {"a folder", folder, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "zubrik01");
    c.make(path(), c.text);
    const auto before = fs::symlink_status(path());
    const std::uintmax_t size_before = fs::is_regular_file(before) ? fs::file_size(path()) : 0;

    // On a thread, so that a read that waits fails the test instead of hanging it.
    auto read_and_write = std::async(std::launch::async, [&] {
      SettingsFile store(path());
      const std::optional<SettingValue> value = store.value("K", "A");
      const bool written = store.set_values("K", {{"B", SettingValue::of_number(2)}});
      return std::make_pair(value, written);
    });
    if (read_and_write.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      const int writer = ::open(path().c_str(), O_WRONLY | O_NONBLOCK);  // lets a FIFO go on
      if (writer >= 0) ::close(writer);
      if (read_and_write.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        std::fprintf(stderr, "%s: reading the store never ends\n", c.name);
        std::abort();  // a device read on and on: the test cannot go on
      }
      ADD_FAILURE() << "reading the store waited";
      continue;
    }
    const auto [value, written] = read_and_write.get();
    if (c.is_store) {
      EXPECT_EQ(value, SettingValue::of_number(1));
      EXPECT_EQ(written, c.written);
      EXPECT_EQ(fs::file_size(path()), size_before + (c.written ? 6 : 0));  // "B = 2\n"
      continue;
    }
    EXPECT_EQ(value, std::nullopt);
    EXPECT_FALSE(written);
    EXPECT_EQ(fs::symlink_status(path()).type(), before.type());
    if (fs::is_regular_file(before)) {
      EXPECT_EQ(fs::file_size(path()), size_before);
    }
  }
}

// A store reached through a symbolic link is the file the link names: the record lands
// there, and the link stays a link.
TEST_F(SettingsFileTest, AStoreReachedThroughALinkIsWrittenWhereTheLinkPoints) {
  struct Case {
    const char* name;
    std::string link;    // the link at the store's name, relative to the store's folder
    std::string target;  // the file that must get the record, relative to folder_
    bool target_exists;
  };
  const Case cases[] = {
      {"a full path", "FULL", "kept/settings.ini", true},
      {"a relative path", "../kept/settings.ini", "kept/settings.ini", true},
      {"a link to a link", "../kept/link.ini", "kept/settings.ini", true},
      {"a file not there yet", "../kept/new.ini", "kept/new.ini", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "zubrik01");
    fs::create_directories(folder_ / "kept");
    const fs::path target = folder_ / c.target;
    if (c.target_exists) std::ofstream(target) << "[Other]\nX = 1\n";
    fs::create_symlink("settings.ini", folder_ / "kept/link.ini");
    fs::create_symlink(c.link == "FULL" ? target.string() : c.link, path());

    SettingsFile store(path());
    ASSERT_TRUE(store.set_values("K", {{"B", SettingValue::of_number(2)}}));
    EXPECT_TRUE(fs::is_symlink(path()));
    std::ifstream file(target);
    const std::string written((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(written, (c.target_exists ? "[Other]\nX = 1\n" : "") + std::string("[K]\nB = 2\n"));
    EXPECT_EQ(store.value("K", "B"), SettingValue::of_number(2));
  }
}

// Without HOME (or with an empty one) the user's store is in the home folder the password
// database names, never at the root.
TEST(UserSettingsPath, WithoutHomeTheHomeFolderComesFromThePasswordDatabase) {
  const passwd* user = ::getpwuid(::getuid());
  if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/') {
    GTEST_SKIP() << "no home folder in the password database";
  }
  const std::string expected = std::string(user->pw_dir) + "/.config/zubrik01/settings.ini";
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> home = saved("HOME"), config = saved("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(user_settings_path(), expected) << "HOME unset";
  ::setenv("HOME", "", 1);
  EXPECT_EQ(user_settings_path(), expected) << "HOME empty";
  if (home) ::setenv("HOME", home->c_str(), 1);
  if (config) ::setenv("XDG_CONFIG_HOME", config->c_str(), 1);
}

TEST(UserSettingsPath, WithNoHomeFolderAnywhereNoRecordIsKept) {
  struct Case {
    const char* config_home;
    const char* home;
    const char* password_home;
    std::string path;
  };
  const Case cases[] = {
      {"/c", "/h", "/p", "/c/zubrik01/settings.ini"},
      {"relative", "/h", "/p", "/h/.config/zubrik01/settings.ini"},
      {nullptr, "", "/p", "/p/.config/zubrik01/settings.ini"},
      {nullptr, "relative", "/p", "/p/.config/zubrik01/settings.ini"},
      {nullptr, nullptr, nullptr, ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(user_settings_path(c.config_home, c.home, c.password_home), c.path) << c.path;
  }
  // No path: nothing read, nothing written (not even beside the current folder).
  SettingsFile store("");
  EXPECT_EQ(store.value("K", "A"), std::nullopt);
  EXPECT_FALSE(store.set_values("K", {{"A", SettingValue::of_number(1)}}));
}

}  // namespace
}  // namespace zubrik::host::posix
