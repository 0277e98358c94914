// The Windows file system as the channels see it, on a real disk under wine: each
// refusal's GetLastError code reaches the channel table unchanged, in both fields, and
// each mode opens with its sharing.
#include "host/win32/win32_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zubrik::host::win32 {
namespace {

// Drives Win32Files directly, without a channel table, and checks the outcome by a second route:
// sizes and names through std::filesystem, sharing through plain CreateFileA calls. Each test
// works in a folder of its own, named by process id and test name, and store puts files there
// through the same files_ object under test. Handles are closed within the test, because TearDown
// removes the folder while files_ still exists.
class Win32FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::filesystem::path(temp) /
              ("zubrik-files-" + std::to_string(GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, and create_new refuses a file that exists, so leftovers
    // of a broken-off run must go first.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The name as the channel table hands it over: CP932 bytes (the folder is ASCII).
  std::string name(const std::string& leaf) const { return folder_.string() + "\\" + leaf; }

  // Closes the file before returning, so that the caller can open it again under any sharing. A
  // failed ASSERT leaves only this helper, and the calling test runs on.
  void store(const std::string& leaf, const std::string& bytes) {
    const HostResult<FileHandle> created = files_.create_new(name(leaf));
    ASSERT_TRUE(created.ok);
    ASSERT_TRUE(files_.write(created.value, bytes).ok);
    files_.close(created.value);
  }

  std::filesystem::path folder_;
  Win32Files files_;
};

TEST_F(Win32FilesTest, RefusalsCarryTheSystemCodeInBothFields) {
  store("present.txt", "x");
  std::filesystem::create_directories(folder_ / "folder");
  // The last leaf is 260 bytes by itself, so the full name is over the limit however short the
  // temporary folder's path is.
  const struct {
    const char* what;
    bool create;
    std::string leaf;
    std::uint32_t code;
  } cases[] = {
      {"a missing input", false, "missing.txt", ERROR_FILE_NOT_FOUND},
      {"an input in a missing folder", false, "nowhere\\missing.txt", ERROR_PATH_NOT_FOUND},
      {"an output in a missing folder", true, "nowhere\\new.mif", ERROR_PATH_NOT_FOUND},
      {"an output that exists", true, "present.txt", ERROR_FILE_EXISTS},
      {"a folder as an input", false, "folder", ERROR_ACCESS_DENIED},
      {"a full name over 259 bytes", false, std::string(260, 'n'), ERROR_BUFFER_OVERFLOW},
  };
  for (const auto& c : cases) {
    const HostResult<FileHandle> opened =
        c.create ? files_.create_new(name(c.leaf)) : files_.open_for_reading(name(c.leaf));
    EXPECT_FALSE(opened.ok) << c.what;
    EXPECT_EQ(opened.error.code, c.code) << c.what;
    // host_code is signed, hence the cast: both fields must hold the same number.
    EXPECT_EQ(opened.error.host_code, static_cast<std::int32_t>(c.code)) << c.what;
  }
}

TEST_F(Win32FilesTest, AnExistingOutputIsLeftAsItWas) {
  store("kept.mif", "earlier");
  EXPECT_FALSE(files_.create_new(name("kept.mif")).ok);
  // "earlier" is 7 bytes, so a refused create that had emptied the file would show here as 0.
  EXPECT_EQ(std::filesystem::file_size(folder_ / "kept.mif"), 7u);
}

// A buffered file's requests: a part write counts what it wrote, a cut back shortens the
// file, and the next write goes on at the new end.
TEST_F(Win32FilesTest, PartWriteAndCutBack) {
  const HostResult<FileHandle> created = files_.create_new(name("held.mif"));
  ASSERT_TRUE(created.ok);
  const std::string bytes(70000, 'r');
  const HostResult<std::size_t> written = files_.append_part(created.value, bytes);
  EXPECT_TRUE(written.ok);
  EXPECT_EQ(written.value, bytes.size());
  // The argument is the length to keep, not the amount to drop: of 70000 bytes 65536 stay and 4464
  // go.
  EXPECT_TRUE(files_.cut_back(created.value, 65536).ok);
  EXPECT_TRUE(files_.write(created.value, "\x1a").ok);
  files_.close(created.value);
  // 65536 kept bytes and the one written after them. Had the write gone on at the old position,
  // the size would be 70001.
  EXPECT_EQ(std::filesystem::file_size(folder_ / "held.mif"), 65537u);
}

// Another program opening the file while a channel holds it, with the access it asks.
DWORD other_program_opens(const std::string& name, DWORD access, DWORD share) {
  // OPEN_EXISTING never creates the file, so a wrong name comes back as an error and not as a
  // success.
  const HANDLE other = CreateFileA(name.c_str(), access, share, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (other == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(other);
  return ERROR_SUCCESS;
}

TEST_F(Win32FilesTest, AnInputMayBeReadAndWrittenByOthersAnOutputOnlyRead) {
  store("input.txt", "line\r\n");
  const HostResult<FileHandle> input = files_.open_for_reading(name("input.txt"));
  const HostResult<FileHandle> output = files_.create_new(name("output.mif"));
  ASSERT_TRUE(input.ok && output.ok);
  // Sharing is checked both ways: the output's handle already has write access, so even a reader
  // must allow writing by others. With both allowed here, a refusal can come only from the sharing
  // the channel's own open chose.
  constexpr DWORD kAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
  EXPECT_EQ(other_program_opens(name("input.txt"), GENERIC_READ | GENERIC_WRITE, kAll),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(other_program_opens(name("output.mif"), GENERIC_READ, kAll),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(other_program_opens(name("output.mif"), GENERIC_WRITE, kAll),
            static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  files_.close(input.value);
  files_.close(output.value);
}

TEST_F(Win32FilesTest, AnInputHeldWithoutSharingIsASharingViolation) {
  store("held.txt", "x");
  // Share mode 0 refuses every further open for reading or writing until holder is closed.
  const HANDLE holder = CreateFileA(name("held.txt").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const HostResult<FileHandle> opened = files_.open_for_reading(name("held.txt"));
  EXPECT_FALSE(opened.ok);
  EXPECT_EQ(opened.error.code, static_cast<std::uint32_t>(ERROR_SHARING_VIOLATION));
  CloseHandle(holder);
}

TEST_F(Win32FilesTest, ReadsAtOffsetsAndWritesBehindEachOther) {
  const HostResult<FileHandle> output = files_.create_new(name("out.mid"));
  ASSERT_TRUE(output.ok);
  for (const char* part : {"ab", "", "cde\r\n"}) {
    // The empty part makes no write request, so the file ends up with 2 + 5 = 7 bytes.
    if (*part != '\0') ASSERT_TRUE(files_.write(output.value, part).ok);
  }
  files_.close(output.value);

  const HostResult<FileHandle> input = files_.open_for_reading(name("out.mid"));
  ASSERT_TRUE(input.ok);
  EXPECT_EQ(files_.length(input.value).value, 7u);
  char buffer[8] = {};
  // The 8-byte request is longer than the file, so each read comes back short: offset 3 gives the
  // last 4 bytes. Offset 7 is the end and 100 lies past it, and both are successful reads of 0
  // bytes, not errors.
  const struct {
    std::uint64_t offset;
    std::string bytes;
  } reads[] = {{0, "abcde\r\n"}, {3, "de\r\n"}, {7, ""}, {100, ""}};
  for (const auto& read : reads) {
    const HostResult<std::size_t> got = files_.read_at(input.value, read.offset, buffer, 8);
    ASSERT_TRUE(got.ok) << read.offset;
    // The buffer still holds bytes of the read before, so only the returned count tells which ones
    // belong to this read.
    EXPECT_EQ(std::string(buffer, got.value), read.bytes) << read.offset;
  }
  files_.close(input.value);
}

TEST_F(Win32FilesTest, JapaneseNamesAreTakenThroughCodePage932) {
  // "表ソ.txt" in CP932: the trail byte of "表" and of "ソ" is 0x5C, a backslash in ASCII.
  const std::string leaf = "\x95\x5C\x83\x5C.txt";
  store(leaf, "x");
  // The wide name is looked up without Win32Files, which shows the name on disk is right. Writing
  // and reading back alone would also pass if both misread the bytes in the same way.
  EXPECT_TRUE(std::filesystem::exists(folder_ / std::filesystem::path(L"\u8868\u30BD.txt")));
  const HostResult<FileHandle> opened = files_.open_for_reading(name(leaf));
  ASSERT_TRUE(opened.ok);
  files_.close(opened.value);
}

}  // namespace
}  // namespace zubrik::host::win32
