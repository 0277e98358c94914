// One version, the project's (CMakeLists.txt's project()), wherever the program or its
// package names one: --version, the console's error record (RTL) and fault record
// (XRTL), the manual page's title, the Debian changelog's top entry, the package's
// metadata, and the README's package file names.
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kVersion = ZUBRIK_VERSION;

std::string user_store(const ScratchFolder& folder) {
  return file_bytes(folder.home() / ".config/zubrik01/settings.ini");
}

std::string first_line(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST(Version, TheCommandLineTellsTheProjectsVersion) {
  ScratchFolder folder;
  const ProgramResult result = run_program(folder, {ZUBRIK_BINARY, "--version"}, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.standard_output, "zubrik01 " + kVersion + "\n");
}

TEST(Version, TheConsolesErrorRecordKeepsTheProjectsVersion) {
  ScratchFolder folder;
  const ProgramResult result = run_converter(folder, "missing\n15\n\n");  // error 63
  EXPECT_EQ(result.exit_code, 0);
  const std::string store = user_store(folder);
  EXPECT_NE(store.find("\nRTL = \"Zubrik01 " + kVersion + "\"\n"), std::string::npos) << store;
}

TEST(Version, TheFaultRecordKeepsTheProjectsVersion) {
  ScratchFolder folder;
  write_file_bytes(folder / "fault.txt", mesh_file({}));
  // The trigger build faults at the 20th write to fault.mif (error_report_test.cpp).
  const ProgramResult result = run_program(folder, {ZUBRIK_FAULT_TRIGGER_BINARY}, "fault\n5\n\n");
  EXPECT_FALSE(result.exit_code.has_value());
  const std::string store = user_store(folder);
  EXPECT_NE(store.find("\nXRTL = \"Zubrik01 " + kVersion + "\"\n"), std::string::npos) << store;
}

TEST(Version, TheManualPageChangelogPackageAndReadmeNameTheProjectsVersion) {
  const fs::path source = ZUBRIK_SOURCE;
  std::ifstream page(source / "doc/zubrik01.1");
  std::string title;
  while (std::getline(page, title) && !title.starts_with(".TH ")) {
  }
  EXPECT_NE(title.find("\"zubrik01 " + kVersion + "\""), std::string::npos) << title;

  EXPECT_TRUE(
      first_line(source / "packaging/debian/changelog").starts_with("zubrik01 (" + kVersion + ") "))
      << first_line(source / "packaging/debian/changelog");

  const std::string package = file_bytes(ZUBRIK_CPACK_CONFIG);
  EXPECT_NE(package.find("set(CPACK_PACKAGE_VERSION \"" + kVersion + "\")"), std::string::npos)
      << "CPackConfig.cmake";

  const std::string readme = file_bytes(source / "README.md");
  const std::regex named(R"((zubrik01_|Zubrik01-)([0-9][0-9A-Za-z.~+]*)(_amd64\.deb|-setup\.exe))");
  int names = 0;
  for (auto found = std::sregex_iterator(readme.begin(), readme.end(), named);
       found != std::sregex_iterator(); ++found, ++names) {
    EXPECT_EQ((*found)[2], kVersion) << (*found)[0];
  }
  EXPECT_GT(names, 0) << "the README names no package file";
}

}  // namespace
}  // namespace zubrik::e2e
