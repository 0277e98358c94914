// The command line's names on POSIX: identities through links, a folder's place however
// it is reached, temporary names beside an output, and a rename that replaces only a
// regular file.
#include "host/posix/posix_command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace zubrik::host::posix {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder holding an empty data folder, and a command line built on fresh
// spellings. Tests pass paths relative to that folder, which name() turns into full ones; write()
// and bytes() set up and read back file contents around the calls under test.
class PosixCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes running at the same time out of each
    // other's folders.
    folder_ = fs::temp_directory_path() /
              ("command-line-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an earlier run with the same process id would make create_symlink throw on a
    // name already there.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "data");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The join does not normalise: "data/./x_2.mif" reaches the command line with its dot, and
  // "data/" keeps the closing slash that is_temporary_name_of needs in its folder.
  std::string name(std::string_view relative) const { return (folder_ / relative).string(); }
  void write(std::string_view relative, std::string_view bytes) const {
    // The stream is a temporary, so the bytes are flushed and the file closed by the end of this
    // statement.
    std::ofstream(name(relative), std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string, so comparing with "new" also shows that the file is
  // there.
  std::string bytes(std::string_view relative) const {
    std::ifstream file(name(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  fs::path folder_;
  TypedSpellings spellings_;
  // Built from spellings_, which must stay declared above it, since members are initialised in
  // declaration order.
  PosixCommandLine command_line_{spellings_};
};

TEST_F(PosixCommandLineTest, AFileThroughALinkIsItselfOnlyWhenTheLinkIsFollowed) {
  write("data/x.txt", "x");
  fs::create_symlink("data/x.txt", folder_ / "link.txt");
  const auto file = command_line_.identity(name("data/x.txt"), LinkFollowing::not_followed);
  // Without a value here, the comparison with the followed link would also pass on two empty
  // results.
  ASSERT_TRUE(file);
  EXPECT_EQ(command_line_.identity(name("link.txt"), LinkFollowing::followed), file);
  EXPECT_NE(command_line_.identity(name("link.txt"), LinkFollowing::not_followed), file);
  EXPECT_EQ(command_line_.identity(name("data/missing.txt"), LinkFollowing::followed),
            std::nullopt);
}

TEST_F(PosixCommandLineTest, AFoldersPlaceIsTheSameHoweverTheFolderIsReached) {
  fs::create_directory_symlink("data", folder_ / "link");
  // No x_2.mif is ever created: a place needs only the folder to exist, as the last check shows
  // with "gone".
  const auto place = command_line_.place(name("data/x_2.mif"));
  ASSERT_TRUE(place);
  EXPECT_EQ(place->entry, "x_2.mif");
  EXPECT_EQ(command_line_.place(name("link/x_2.mif")), place);
  EXPECT_EQ(command_line_.place(name("data/./x_2.mif")), place);
  EXPECT_EQ(command_line_.place(name("link/../data/x_2.mif")), place);
  EXPECT_NE(command_line_.place(name("data/x.mif")), place);
  EXPECT_EQ(command_line_.place(name("gone/x_2.mif")), std::nullopt);
}

// The folder's part, then in the telling form a dot and the output's own name, the
// program's tag and six letters or digits.
bool is_temporary_name_of(std::string_view temporary, std::string_view folder,
                          std::string_view telling) {
  // With folder "/t/data/" and telling ".x_2.mif" this is "/t/data/.x_2.mif.zubrik-"; an empty
  // telling, the brief form, gives "/t/data/.zubrik-".
  const std::string begins = std::string(folder) + std::string(telling) + ".zubrik-";
  if (!temporary.starts_with(begins) || temporary.size() != begins.size() + 6) return false;
  return std::all_of(temporary.begin() + static_cast<std::ptrdiff_t>(begins.size()),
                     temporary.end(), [](char c) { return std::isalnum(c) != 0; });
}

TEST_F(PosixCommandLineTest, TemporaryNamesAreHiddenBesideTheOutputAndEachAnother) {
  constexpr TemporaryNameForm telling = TemporaryNameForm::telling;
  const std::string first = command_line_.temporary_name(name("data/x_2.mif"), telling);
  const std::string second = command_line_.temporary_name(name("data/x_2.mif"), telling);
  EXPECT_TRUE(is_temporary_name_of(first, name("data/"), ".x_2.mif")) << first;
  EXPECT_TRUE(is_temporary_name_of(second, name("data/"), ".x_2.mif")) << second;
  EXPECT_NE(first, second);
  // An output named without a folder gets a temporary name without one, not one starting with
  // "./".
  const std::string here = command_line_.temporary_name("x.mid", telling);
  EXPECT_TRUE(is_temporary_name_of(here, "", ".x.mid")) << here;
  const std::string brief =
      command_line_.temporary_name(name("data/x.mid"), TemporaryNameForm::brief);
  EXPECT_TRUE(is_temporary_name_of(brief, name("data/"), "")) << brief;
}

TEST_F(PosixCommandLineTest, RenameOverReplacesARegularFileAndKeepsTheNewFilesIdentity) {
  write("data/.x.mif.new", "new");
  write("data/x.mif", "earlier");
  // Taken before the rename, since the old name is gone afterwards.
  const auto created = command_line_.identity(name("data/.x.mif.new"), LinkFollowing::not_followed);
  ASSERT_TRUE(command_line_.rename_over(name("data/.x.mif.new"), name("data/x.mif")).ok);
  EXPECT_EQ(bytes("data/x.mif"), "new");
  EXPECT_FALSE(fs::exists(folder_ / "data/.x.mif.new"));
  // Copying the bytes into the earlier x.mif would pass the content check but leave that file's
  // identity here.
  EXPECT_EQ(command_line_.identity(name("data/x.mif"), LinkFollowing::not_followed), created);
  // To a free name as well.
  write("data/.y.mif.new", "new");
  EXPECT_TRUE(command_line_.rename_over(name("data/.y.mif.new"), name("data/y.mif")).ok);
  EXPECT_EQ(bytes("data/y.mif"), "new");
}

// Whatever holds the name, a file, a folder, a link (one to nothing too), stays as it is
// and so does the file to be renamed; a free name is taken.
TEST_F(PosixCommandLineTest, RenameToAFreeNameNeverReplacesWhatHoldsTheName) {
  write("data/x.mif", "earlier");
  // A check that follows links would find nothing here and take the name for free.
  fs::create_symlink("missing", folder_ / "data/dangling.mif");
  fs::create_directory(folder_ / "data/folder.mif");
  write("data/.new", "new");
  for (const char* taken : {"data/x.mif", "data/dangling.mif", "data/folder.mif"}) {
    const HostResult<bool> renamed =
        command_line_.rename_to_free_name(name("data/.new"), name(taken));
    // A taken name is an answer, not an error: ok stays true and value is false.
    EXPECT_TRUE(renamed.ok) << taken;
    EXPECT_FALSE(renamed.value) << taken;
    // The next round, and the final rename to y.mif, use this same file.
    EXPECT_EQ(bytes("data/.new"), "new");
  }
  EXPECT_EQ(bytes("data/x.mif"), "earlier");
  EXPECT_TRUE(fs::is_symlink(folder_ / "data/dangling.mif"));
  EXPECT_TRUE(fs::is_directory(folder_ / "data/folder.mif"));
  const HostResult<bool> renamed =
      command_line_.rename_to_free_name(name("data/.new"), name("data/y.mif"));
  EXPECT_TRUE(renamed.ok && renamed.value);
  EXPECT_EQ(bytes("data/y.mif"), "new");
  EXPECT_FALSE(fs::exists(folder_ / "data/.new"));
}

TEST_F(PosixCommandLineTest, RenameOverRefusesAFolderOrALinkLeavingBothAsTheyWere) {
  write("target", "the link's target");
  // A link's target is resolved from the link's own folder, so from data this names the target
  // file one level up.
  fs::create_symlink("../target", folder_ / "data/linked.mif");
  fs::create_directory(folder_ / "data/folder.mif");
  for (const char* taken : {"data/linked.mif", "data/folder.mif"}) {
    write("data/.new", "new");
    // Here a refusal is a failure, unlike in rename_to_free_name, where ok stays true.
    EXPECT_FALSE(command_line_.rename_over(name("data/.new"), name(taken)).ok) << taken;
    EXPECT_EQ(bytes("data/.new"), "new");
  }
  EXPECT_TRUE(fs::is_symlink(folder_ / "data/linked.mif"));
  // Unchanged bytes show that nothing was written through the link.
  EXPECT_EQ(bytes("target"), "the link's target");
  EXPECT_TRUE(fs::is_directory(folder_ / "data/folder.mif"));
}

}  // namespace
}  // namespace zubrik::host::posix
