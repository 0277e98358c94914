// Paths are CP932 text: a trail byte 0x5C (as in "表", 0x95 0x5C) belongs to its
// double-byte character and is never a path separator, both when the program file name
// is taken from the program's path and when the message library's file name is joined
// to its folder.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program/message_text.h"
#include "program/program.h"
#include "core/record_names.h"
#include "support/fake_host.h"

namespace zubrik::program {
namespace {

namespace names = core::record_names;

TEST(ProgramFileName, IsTheNameAfterTheLastSeparatorUpToItsLastDot) {
  const struct {
    std::string path;
    std::string name;
  } cases[] = {
      {"C:\\Program Files\\Zubrik01\\Zubrik01.exe", "Zubrik01"},
      {"/opt/zubrik/zubrik01", "zubrik01"},
      {"Zubrik01.EXE", "Zubrik01"},
      {"C:\\x\\a.b.exe", "a.b"},
      {"C:\\x/y\\z/Zubrik01.exe", "Zubrik01"},
      {"C:\\x\\\x95\x5C\x8E\xA6.exe", "\x95\x5C\x8E\xA6"},  // 表示.exe
      {"C:\\\x95\x5C\\Zubrik01.exe", "Zubrik01"},           // in a folder 表
      {"/opt/\x83\x5C\x95\x5C", "\x83\x5C\x95\x5C"},        // ソ表, no extension
      {"C:\\x\\\x95\x5C", "\x95\x5C"},                      // 表 alone
      {"C:\\w?\\Zubrik01.exe", "Zubrik01"},                 // a folder character with no CP932 form
  };
  for (const auto& c : cases) EXPECT_EQ(program_file_name(c.path), c.name) << c.path;
}

// A Windows-like library: backslash-separated folders from a drive's root.
class BackslashLibrary final : public host::HostMessageLibrary {
 public:
  std::string_view file_name() const override { return "zubrik01msg.dll"; }
  char path_separator() const override { return '\\'; }
  bool is_absolute(std::string_view folder) const override {
    return folder.size() >= 3 && folder[1] == ':' && folder[2] == '\\';
  }
  std::optional<std::string> text(std::string_view path, std::uint16_t, std::size_t) override {
    loaded.emplace_back(path);
    return "text";
  }
  std::vector<std::string> loaded;
};

TEST(MessageLibraryPath, TheFileNameFollowsTheFolderAfterOneSeparator) {
  const struct {
    std::string folder;
    std::string path;
  } cases[] = {
      {"C:\\lib", "C:\\lib\\zubrik01msg.dll"},
      {"C:\\lib\\", "C:\\lib\\zubrik01msg.dll"},
      {"C:\\msg\x95\x5C", "C:\\msg\x95\x5C\\zubrik01msg.dll"},            // msg表
      {"C:\\msg\x95\x5C\\", "C:\\msg\x95\x5C\\zubrik01msg.dll"},          // msg表 and a separator
      {"C:\\\x83\x5C\x95\x5C", "C:\\\x83\x5C\x95\x5C\\zubrik01msg.dll"},  // ソ表
  };
  for (const auto& c : cases) {
    testing::MemorySettings settings;
    settings.machine[{std::string(names::kMessageLibraryKey),
                      std::string(names::kMessageLibraryFolder)}] =
        host::SettingValue::of_text(c.folder);
    BackslashLibrary library;
    EXPECT_EQ(message_text(settings, library, 63), "text") << c.folder;
    EXPECT_EQ(library.loaded, std::vector<std::string>{c.path}) << c.folder;
  }
}

}  // namespace
}  // namespace zubrik::program
