// The message DLL built from msglib/, loaded by its full path under wine; paths that are
// not full, or name no library, give no text and load nothing.
#include "host/win32/message_library.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program/message_text.h"
#include "core/record_names.h"
#include "host/win32/code_page.h"
#include "support/fake_host.h"

namespace zubrik::host::win32 {
namespace {

// The build folder of the DLL as wine's Z: drive shows it.
std::string library_folder() {
  std::string folder = std::string("Z:") + ZUBRIK_MESSAGE_LIBRARY_DIR;
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  return folder;
}

TEST(Win32MessageLibrary, GivesTheTextOfANumberFromTheDll) {
  Win32MessageLibrary library;
  const std::string path = library_folder() + "\\" + std::string(library.file_name());
  // "ファイルが見つかりません"
  EXPECT_EQ(library.text(path, 63, 260),
            "\x83t\x83@\x83"
            "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1");
  EXPECT_EQ(library.text(path, 1, 260), std::nullopt);  // a number without a text
  // 259 bytes of text at most, whatever the library has.
  EXPECT_EQ(library.text(path, 63, 5), "\x83t\x83@");
}

TEST(Win32MessageLibrary, LoadsNothingButAFullPath) {
  Win32MessageLibrary library;
  const struct {
    std::string path;
    bool absolute;
  } cases[] = {
      {"zubrik01msg.dll", false},
      {"msglib\\zubrik01msg.dll", false},
      {"\\msglib\\zubrik01msg.dll", false},  // the current drive's root: still not full
      {"C:zubrik01msg.dll", false},          // the current folder of drive C
      {library_folder() + "\\missing.dll", true},
      {"\\\\server\\share\\zubrik01msg.dll", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(library.is_absolute(c.path), c.absolute) << c.path;
    EXPECT_EQ(library.text(c.path, 63, 260), std::nullopt) << c.path;
    EXPECT_EQ(GetModuleHandleW(L"zubrik01msg.dll"), nullptr) << c.path;
  }
}

// The folder value is CP932 text: one ending in "表" (0x95 0x5C) still needs the separator
// before the library's file name.
TEST(Win32MessageLibrary, IsFoundInAFolderWhoseNameEndsInATrailByte5C) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path folder = std::filesystem::path(temp) /
                                       ("zubrik-msg-" + std::to_string(GetCurrentProcessId())) /
                                       L"msg\u8868";
  std::filesystem::create_directories(folder);
  Win32MessageLibrary library;
  const std::string dll(library.file_name());
  std::filesystem::copy_file(library_folder() + "\\" + dll, folder / dll);

  zubrik::testing::MemorySettings settings;
  settings.machine[{std::string(core::record_names::kMessageLibraryKey),
                    std::string(core::record_names::kMessageLibraryFolder)}] =
      SettingValue::of_text(cp932_from_wide(folder.wstring()).value());
  // "ファイルが見つかりません"
  EXPECT_EQ(program::message_text(settings, library, 63),
            "\x83t\x83@\x83"
            "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1");
  std::filesystem::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace zubrik::host::win32
