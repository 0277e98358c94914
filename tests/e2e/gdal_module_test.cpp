// The GDAL module (zubrik01-gdal.so) as the program finds it: beside the program (the
// build tree) or in the installation's library folder at its place from the program's
// folder, never through the current folder or the environment; a module that is missing
// is "not built in", one that others could have written, or that is no module, is
// refused with its line, and no dataset is left. And the program itself does not link
// GDAL: a run without --format never loads it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kModuleFile = "zubrik01-gdal.so";

// A copy of the program at bin/zubrik01 in the scratch folder, and where its module is
// looked for.
struct Installation {
  fs::path program;
  fs::path beside;     // bin/zubrik01-gdal.so
  fs::path installed;  // bin/<installed folder>/zubrik01-gdal.so
};

// Expected messages quote the paths built here, so canonical resolves any symbolic link in the
// scratch folder's path first. No module is placed yet; that is left to each case.
Installation program_copy(const ScratchFolder& folder) {
  const fs::path bin = fs::canonical(folder.work()) / "bin";
  fs::create_directories(bin);
  // The library folder has to be a relative path: joining an absolute one with / would drop bin
  // and point outside the scratch folder.
  Installation installation{bin / "zubrik01", bin / kModuleFile,
                            bin / ZUBRIK_INSTALLED_MODULE_FOLDER / kModuleFile};
  fs::copy_file(ZUBRIK_BINARY, installation.program);
  return installation;
}

// Puts the built module at a path under exactly the given mode. The installed folder does not
// exist before this, so the parents are made first; copy_file throws if the target is already
// there.
void place_module(const fs::path& at, fs::perms permissions) {
  fs::create_directories(at.parent_path());
  fs::copy_file(ZUBRIK_GDAL_MODULE, at);
  // Set explicitly after the copy, because the umask does not filter this call: a group or other
  // write bit asked for by a case really ends up on the file.
  fs::permissions(at, permissions);
}

// Mode 0755: everyone may read and execute, and the owner alone may write. The refusal cases start
// from it, so the one bit they add is the only difference from a module that loads.
constexpr fs::perms kOwnersOnly = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;

struct ModuleCase {
  const char* what;
  // Runs after the program is copied and before it is started, so bin already exists while the
  // module does not.
  std::function<void(const Installation&, const ScratchFolder&)> arrange;
  // Chooses the checks: true expects a dataset and silence, and failure is then not read.
  bool converted;
  std::string failure;  // after "a.txt: not converted: --format is not built in: "; {beside}
                        // stands for the module's path beside the program
  bool through_the_environment = false;  // LD_LIBRARY_PATH names the work folder
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const ModuleCase& given, std::ostream* out) { *out << given.what; }

class GdalModule : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(GdalModule, FoundOnlyInTheProgramsFoldersAndOnlyWhenSafe) {
  if (!ZUBRIK_GDAL_BUILT_IN) GTEST_SKIP() << "this zubrik01 is built without GDAL";
  const ModuleCase& given = GetParam();
  ScratchFolder folder;
  write_file_bytes(folder / "a.txt", file_bytes(sample_file()));
  const Installation installation = program_copy(folder);
  given.arrange(installation, folder);

  std::vector<std::string> arguments{installation.program.string(), "--quiet", "--datum",
                                     "tokyo", "--format", "GPKG", "a.txt"};
  if (given.through_the_environment) {
    // env goes in front of the program and replaces itself with it, so the variable reaches this
    // one run and the test process keeps its own environment. The command becomes env
    // LD_LIBRARY_PATH=<work folder> <bin>/zubrik01 --quiet and so on.
    arguments.insert(arguments.begin(),
                     {"/usr/bin/env", "LD_LIBRARY_PATH=" + folder.work().string()});
  }
  const ProgramResult result = run_program(folder, arguments, "");
  if (given.converted) {
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, "");
    EXPECT_TRUE(fs::is_regular_file(folder / "a.gpkg"));
    return;
  }
  std::string failure = given.failure;
  // The scratch path is known only at run time, while the cases are made when the tests are
  // registered, so the path is filled in here. The 8 is the length of "{beside}"; a text without
  // the mark, as in Nowhere, stays as it is.
  if (const std::size_t at = failure.find("{beside}"); at != std::string::npos) {
    failure.replace(at, 8, installation.beside.string());
  }
  EXPECT_EQ(result.exit_code, 1);
  // Compares the first line with its newline and ignores what follows. If there is no newline,
  // find gives npos, npos + 1 wraps to 0, and the empty string fails the comparison.
  EXPECT_EQ(result.standard_error.substr(0, result.standard_error.find('\n') + 1),
            "a.txt: not converted: --format is not built in: " + failure + "\n");
  EXPECT_FALSE(fs::exists(folder / "a.gpkg"));
}

// The last argument names each test after its what, so these must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Places, GdalModule,
    ::testing::Values(
        ModuleCase{"BesideTheProgram",
                   [](const Installation& at, const ScratchFolder&) {
                     place_module(at.beside, kOwnersOnly);
                   },
                   true, ""},
        ModuleCase{"InTheInstalledLibraryFolder",
                   [](const Installation& at, const ScratchFolder&) {
                     place_module(at.installed, kOwnersOnly);
                   },
                   true, ""},
        ModuleCase{"ReadOnlyForEveryone",
                   [](const Installation& at, const ScratchFolder&) {
                     // Mode 0444: a shared library needs no execute bit to be loaded.
                     place_module(at.beside, fs::perms::owner_read | fs::perms::group_read |
                                                 fs::perms::others_read);
                   },
                   true, ""},
        ModuleCase{"Nowhere", [](const Installation&, const ScratchFolder&) {}, false,
                   "this zubrik01 was built without GDAL"},
        ModuleCase{"OnlyInTheCurrentFolderOnTheLibraryPath",
                   [](const Installation&, const ScratchFolder& folder) {
                     // The copy is sound and has the accepted mode, so its place is the only
                     // reason for it not to be used.
                     place_module(folder / std::string(kModuleFile), kOwnersOnly);
                   },
                   false, "this zubrik01 was built without GDAL", true},
        ModuleCase{"WritableByOthers",
                   [](const Installation& at, const ScratchFolder&) {
                     // 0755 with the others' write bit gives 0757.
                     place_module(at.beside, kOwnersOnly | fs::perms::others_write);
                   },
                   false,
                   "its module {beside} is not loaded: others than its owner may write it"},
        ModuleCase{"WritableByItsGroup",
                   [](const Installation& at, const ScratchFolder&) {
                     // 0755 with the group's write bit gives 0775.
                     place_module(at.beside, kOwnersOnly | fs::perms::group_write);
                   },
                   false,
                   "its module {beside} is not loaded: others than its owner may write it"},
        ModuleCase{"AFolder",
                   [](const Installation& at, const ScratchFolder&) {
                     fs::create_directory(at.beside);
                   },
                   false, "its module {beside} is not loaded: it is not a regular file"},
        ModuleCase{"NotAnObjectFile",
                   [](const Installation& at, const ScratchFolder&) {
                     // Ten bytes are fewer than an ELF header, and "file too short" is the dynamic
                     // loader's own wording for that, passed on in the message.
                     write_file_bytes(at.beside, "#!/bin/sh\n");
                   },
                   false, "its module {beside} cannot be loaded: file too short"},
        ModuleCase{"AnotherLibrary",
                   [](const Installation& at, const ScratchFolder&) {
                     // A genuine shared library, so loading succeeds and the refusal comes from
                     // the missing symbol.
                     fs::copy_file(fs::path(ZUBRIK_MESSAGE_LIBRARY_DIR) / "libzubrik01msg.so",
                                   at.beside);
                   },
                   false, "its module {beside} cannot be loaded: it has no zubrik01_gdal_module"}),
    [](const auto& info) { return info.param.what; });

// Code owned by another user is not run, even by root.
TEST(GdalModuleOwner, AnotherUsersModuleIsNotLoaded) {
  if (!ZUBRIK_GDAL_BUILT_IN) GTEST_SKIP() << "this zubrik01 is built without GDAL";
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ScratchFolder folder;
  write_file_bytes(folder / "a.txt", file_bytes(sample_file()));
  const Installation installation = program_copy(folder);
  place_module(installation.beside, kOwnersOnly);
  // Done after the mode is set, with the mode left at 0755, so ownership is the only objection. It
  // must succeed: otherwise the module would still belong to root, who runs the program here, and
  // would be loaded.
  ASSERT_EQ(chown(installation.beside.c_str(), 65534, 65534), 0);
  const ProgramResult result =
      run_program(folder,
                  {installation.program.string(), "--quiet", "--datum", "tokyo", "--format",
                   "GPKG", "a.txt"},
                  "");
  EXPECT_EQ(result.exit_code, 1);
  // The whole of standard error is compared here, so a further line would fail the test.
  EXPECT_EQ(result.standard_error,
            "a.txt: not converted: --format is not built in: its module " +
                installation.beside.string() +
                " is not loaded: it is owned by another user than root and the one running "
                "zubrik01\n");
  EXPECT_FALSE(fs::exists(folder / "a.gpkg"));
}

// GDAL and what it brings are the module's alone.
TEST(GdalModuleLinks, TheProgramDoesNotLinkGdal) {
  const std::optional<fs::path> ldd = find_on_path("ldd");
  if (!ldd) GTEST_SKIP() << "ldd is not on PATH";
  ScratchFolder folder;
  // ldd also lists libraries needed by other libraries, so an indirect dependency shows up too.
  const ProgramResult result = run_program(folder, {ldd->string(), ZUBRIK_BINARY}, "");
  // Stops here on failure, since the searches below would all pass on empty output.
  ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_output.find("libgdal"), std::string::npos) << result.standard_output;
  EXPECT_EQ(result.standard_output.find("libsqlite"), std::string::npos) << result.standard_output;
  EXPECT_EQ(result.standard_output.find("libproj"), std::string::npos) << result.standard_output;
}

}  // namespace
}  // namespace zubrik::e2e
