// The console program's arguments as the command line gets them: `*` and `?` matched in
// any letter case on the long names alone, a FILE's wildcard expanded in its own folder
// (sorted, the folder part as typed, folders left out; a pattern that finds nothing kept
// as it is), options and everything in the `\\?\` form passed on unexpanded; UTF-8
// divided into its characters; a worker's exit code as the batch reports its end.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/win32/command_arguments.h"
#include "host/win32/long_paths.h"
#include "host/win32/win32_command_line.h"
#include "host/win32/win32_jobs.h"

namespace zubrik::host::win32 {
namespace {

TEST(CommandArguments, PatternsMatchInAnyLetterCase) {
  const struct {
    std::wstring pattern;
    std::wstring name;
    bool matches;
  } cases[] = {
      {L"*.txt", L"a.txt", true},
      {L"*.txt", L"A.TXT", true},
      {L"*.TXT", L"mesh.Txt", true},
      {L"*.txt", L"a.txt1", false},
      {L"*.txt", L"a.txt.bak", false},
      {L"*.txt", L".txt", true},
      {L"m?.txt", L"m1.txt", true},
      {L"m?.txt", L"m10.txt", false},
      {L"*", L"anything", true},
      {L"a*b*c", L"aXXbYYc", true},
      {L"a*b*c", L"aXXbYY", false},
      {L"L03_*_47.txt", L"L03_62M_47.txt", true},
      {L"*日本*.txt", L"データ日本語.txt", true},
      {L"???", L"ab", false},
      {L"", L"", true},
      {L"", L"a", false},
  };
  for (const auto& given : cases) {
    // The names are wide and the failure message is a narrow stream, hence the detour through a
    // path.
    EXPECT_EQ(matches_pattern(given.pattern, given.name), given.matches)
        << std::filesystem::path(given.pattern).string() << " / "
        << std::filesystem::path(given.name).string();
  }
}

// The patterns under test are relative, so each test runs with a folder of its own as the
// process's current directory.
class CommandArgumentsInFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder_ =
        std::filesystem::path(temp) / ("zubrik-arguments-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(folder_);
    // A folder that "*.txt" matches by name, to show that folders are left out of an expansion.
    std::filesystem::create_directories(folder_ / L"data" / L"sub.txt");
    // "c.txt1" tells long names from short ones: where the volume keeps 8.3 names, its short form
    // ends in ".TXT" and would match "*.txt".
    for (const wchar_t* name : {L"b.txt", L"A.TXT", L"c.txt1", L"日本語.txt", L"notes.csv"})
      std::ofstream(folder_ / L"data" / name) << "x";
    GetCurrentDirectoryW(MAX_PATH, before_);
    SetCurrentDirectoryW(folder_.c_str());
  }
  void TearDown() override {
    // Goes back first, because Windows does not remove a folder that is a process's current
    // directory.
    SetCurrentDirectoryW(before_);
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path folder_;
  wchar_t before_[MAX_PATH] = {};
};

// "data\\?.txt" leaves out 日本語.txt, whose stem is three characters. After "--" a wildcard is still
// expanded, but one in the folder part, as in "d*\\*.txt", is not. The `\\?\` prefix itself is
// taken off, and its UNC form comes back as a plain `\\server\share` name.
TEST_F(CommandArgumentsInFolder, AFilesWildcardIsExpandedInItsOwnFolder) {
  const struct {
    std::vector<std::wstring> typed;
    std::vector<std::string> given;
  } cases[] = {
      {{L"data\\*.txt"}, {"data\\A.TXT", "data\\b.txt", "data\\日本語.txt"}},
      {{L"DATA/*.TxT"}, {"DATA/A.TXT", "DATA/b.txt", "DATA/日本語.txt"}},
      {{L"--jobs", L"2", L"data\\?.txt"}, {"--jobs", "2", "data\\A.TXT", "data\\b.txt"}},
      {{L"data\\*.mif"}, {"data\\*.mif"}},
      {{L"--items=1?", L"data\\b.txt"}, {"--items=1?", "data\\b.txt"}},
      {{L"--", L"data\\*.csv"}, {"--", "data\\notes.csv"}},
      {{L"\\\\?\\C:\\data\\*.txt"}, {"C:\\data\\*.txt"}},
      {{L"\\\\?\\UNC\\server\\share\\a.txt"}, {"\\\\server\\share\\a.txt"}},
      {{L"d*\\*.txt"}, {"d*\\*.txt"}},
  };
  for (const auto& given : cases) {
    EXPECT_EQ(command_line_arguments(given.typed), given.given)
        << std::filesystem::path(given.typed.back()).string();
  }
}

// 300 characters in one part exceed MAX_PATH (260). For a network name `\\?\UNC\` replaces the two
// leading backslashes, and a name already in the long form does not get the prefix twice. A short
// name only has its slashes turned.
TEST(LongPaths, ANameTooLongForThePlainFormGetsTheLongForm) {
  const std::wstring long_part(300, L'd');
  const std::optional<std::wstring> long_name =
      file_system_path(L"C:\\data\\" + long_part + L"\\a.txt");
  // Stops here on an empty result, which the next line would dereference.
  ASSERT_TRUE(long_name);
  EXPECT_EQ(*long_name, L"\\\\?\\C:\\data\\" + long_part + L"\\a.txt");
  EXPECT_EQ(file_system_path(L"\\\\server\\share\\" + long_part),
            L"\\\\?\\UNC\\server\\share\\" + long_part);
  EXPECT_EQ(file_system_path(L"C:/data/a.txt"), L"C:\\data\\a.txt");
  EXPECT_EQ(file_system_path(L"\\\\?\\C:\\x\\" + long_part), L"\\\\?\\C:\\x\\" + long_part);
}

// A byte that begins no valid character counts as one character of length 1 without a code point,
// and the division resumes at the next byte, so the "a" after 0xFF is still found. This covers a
// cut-off sequence (E6 97), an overlong one (C0 80) and an encoded surrogate (ED A0 80), which
// gives three such characters.
TEST(Utf8Characters, DivideATextAsTheLocalesCharacterSetDoes) {
  const struct {
    std::string text;
    std::vector<std::pair<std::size_t, std::optional<char32_t>>> characters;
  } cases[] = {
      {"a", {{1, U'a'}}},
      {"é", {{2, U'é'}}},
      {"日本", {{3, U'日'}, {3, U'本'}}},
      {"\xF0\x9F\x98\x80", {{4, U'\U0001F600'}}},
      {"\xFF"
       "a",
       {{1, std::nullopt}, {1, U'a'}}},
      {"\xE6\x97", {{1, std::nullopt}, {1, std::nullopt}}},
      {"\xC0\x80", {{1, std::nullopt}, {1, std::nullopt}}},
      {"\xED\xA0\x80", {{1, std::nullopt}, {1, std::nullopt}, {1, std::nullopt}}},
  };
  for (const auto& given : cases) {
    const std::vector<LocaleCharacter> divided = utf8_characters(given.text);
    // The loop indexes both lists by the same number, so unequal sizes must end the test first.
    ASSERT_EQ(divided.size(), given.characters.size()) << given.text;
    for (std::size_t i = 0; i < divided.size(); ++i) {
      EXPECT_EQ(divided[i].length, given.characters[i].first) << given.text << " " << i;
      EXPECT_EQ(divided[i].code_point, given.characters[i].second) << given.text << " " << i;
    }
  }
}

// A name with "é", or with a byte that is not UTF-8, gives no text at all rather than one with "?"
// in it, which would name another file.
TEST(Win32CommandLine, ANameConvertsOnlyWhereItsCp932FormIsItself) {
  Win32CommandLine command_line;
  const struct {
    std::string argument;
    std::optional<std::string> program_text;
  } cases[] = {
      {"a.txt", "a.txt"},          {"日本語.txt", "\x93\xFA\x96\x7B\x8C\xEA.txt"},
      {"ソ.txt", "\x83\x5C.txt"},  {"café.txt", std::nullopt},
      {"a\xFF.txt", std::nullopt},
  };
  for (const auto& given : cases)
    EXPECT_EQ(command_line.program_text(given.argument), given.program_text) << given.argument;
  EXPECT_EQ(command_line.locale_text("\x93\xFA\x96\x7B.txt"), "日本.txt");
  // 0x81 is the first byte of a two-byte character; with nothing after it, it becomes "?".
  EXPECT_EQ(command_line.locale_text("a\x81"), "a?");
}

TEST(Win32CommandLine, TemporaryNamesStayInTheOutputsFolder) {
  Win32CommandLine command_line;
  // "ソ" ends in the byte 0x5C, which is no separator there.
  const std::string telling =
      command_line.temporary_name("data\\\x83\x5C.mif", TemporaryNameForm::telling);
  // 20 bytes are fixed: "data\\." is 6, the two bytes of "ソ" and ".mif" make 12, ".zubrik-" adds
  // 8. Six varying characters follow.
  EXPECT_EQ(telling.substr(0, 20), "data\\.\x83\x5C.mif.zubrik-");
  EXPECT_EQ(telling.size(), 20u + 6);
  const std::string brief = command_line.temporary_name("a/b/x.mif", TemporaryNameForm::brief);
  // The brief form drops the output's own name and keeps just the folder, with its slashes as
  // given.
  EXPECT_EQ(brief.substr(0, 12), "a/b/.zubrik-");
  // The same output asked for twice must give two different names.
  EXPECT_NE(command_line.temporary_name("x.mif", TemporaryNameForm::brief),
            command_line.temporary_name("x.mif", TemporaryNameForm::brief));
}

// A killed worker has status 0, so the kind has to be looked at before the status. An exception
// code without a known description is named by its hexadecimal number alone.
TEST(Win32Jobs, AWorkersExitCodeIsItsStatusAndAnExceptionCodeItsEnd) {
  const struct {
    DWORD code;
    JobEnd::Kind kind;
    int status;
    std::string name;
  } cases[] = {
      {0, JobEnd::Kind::exited, 0, ""},
      {70, JobEnd::Kind::exited, 70, ""},
      {0xC0000005, JobEnd::Kind::killed, 0, "exception 0xC0000005 (access violation)"},
      {0xC00000FD, JobEnd::Kind::killed, 0, "exception 0xC00000FD (stack overflow)"},
      {0xC0001234, JobEnd::Kind::killed, 0, "exception 0xC0001234"},
  };
  for (const auto& given : cases) {
    const JobEnd end = job_end_of_exit_code(given.code);
    EXPECT_EQ(end.kind, given.kind) << given.code;
    EXPECT_EQ(end.exit_status, given.status) << given.code;
    EXPECT_EQ(end.signal_name, given.name) << given.code;
  }
}

}  // namespace
}  // namespace zubrik::host::win32
