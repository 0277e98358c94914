// Windows takes CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 for its devices in
// any folder, with any extension, in any letter case and with trailing blanks or dots:
// such a name never reaches the file system through a channel, in either mode, but is
// refused as an invalid name (error 55). Names that only look alike are ordinary files.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/win32/win32_files.h"
#include "support/run_errors.h"
#include "textio/channel_table.h"

namespace zubrik::host::win32 {
namespace {

using textio::ChannelMode;
using textio::ChannelTable;

class DeviceNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::filesystem::path(temp) /
              ("zubrik-devices-" + std::to_string(GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The name as the channel table gets it: CP932 bytes (the folder is ASCII).
  std::string in_folder(const std::string& leaf) const { return folder_.string() + "\\" + leaf; }

  std::filesystem::path folder_;
  Win32Files files_;
};

TEST_F(DeviceNamesTest, ADeviceNameIsRefusedInEitherMode) {
  const std::string names[] = {
      "NUL",
      "nul.txt",
      "CON.mif",
      "Prn.mid",
      "aux.tar.gz",
      "COM1.txt",
      "com9",
      "lpt9.mid",
      "NUL .txt",  // blanks before the extension
      "NUL.",      // trailing dots and blanks
      "NUL. .",
      "CON   ",
      "C:NUL",
      in_folder("NUL.txt"),
      in_folder("Con.mif"),
      folder_.string() + "/aux",
      in_folder("missing\\lpt3.txt"),
      in_folder("\x95\x5C\\NUL.txt"),  // in a folder 表, whose trail byte is 0x5C
  };
  for (const std::string& name : names) {
    for (const ChannelMode mode : {ChannelMode::input, ChannelMode::output}) {
      ChannelTable channels(files_);
      EXPECT_EQ(testing::error_of([&] { channels.open(1, name, mode); }), 55)
          << name << (mode == ChannelMode::input ? " for reading" : " for writing");
    }
  }
}

TEST_F(DeviceNamesTest, NamesThatOnlyLookLikeDevicesAreFiles) {
  const std::string leaves[] = {
      "NULL.txt",        "CONSOLE.mif", "COM10.txt", "LPT.mid",
      "xNUL.txt",        "NUL_2.mif",   "AUX1.txt",  "COM.txt",
      "\x95\x5CNUL.txt",  // 表NUL.txt: the 0x5C is a trail byte, not a separator
  };
  for (const std::string& leaf : leaves) {
    {
      ChannelTable channels(files_);
      EXPECT_EQ(testing::error_of([&] { channels.open(2, in_folder(leaf), ChannelMode::output); }),
                0)
          << leaf;
    }
    ChannelTable channels(files_);
    EXPECT_EQ(testing::error_of([&] { channels.open(1, in_folder(leaf), ChannelMode::input); }), 0)
        << leaf;
  }
  EXPECT_TRUE(std::filesystem::exists(folder_ / std::filesystem::path(L"\u8868NUL.txt")));
}

}  // namespace
}  // namespace zubrik::host::win32
