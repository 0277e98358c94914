// One version, the project's (CMakeLists.txt's project()), wherever the program or its
// package names one: --version, the console's error record (RTL) and fault record
// (XRTL), the manual page's title, the Debian changelog's top entry, the package's
// metadata, and the README's package file names. And one licence, the LICENSE file's:
// --version's copyright line and the Debian copyright file's text.
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Version, TheCommandLineTellsTheProjectsVersionAndTheLicencesCopyright) {
  ScratchFolder folder;
  const ProgramResult result = run_program(folder, {ZUBRIK_BINARY, "--version"}, "");
  EXPECT_EQ(result.exit_code, 0);
  const std::vector<std::string> shown = lines_of(result.standard_output);
  ASSERT_GE(shown.size(), 3U) << result.standard_output;
  EXPECT_EQ(shown[0], "zubrik01 " + kVersion);
  const std::vector<std::string> licence =
      lines_of(file_bytes(fs::path(ZUBRIK_SOURCE) / "LICENSE"));
  ASSERT_GE(licence.size(), 3U);
  EXPECT_EQ(licence[0], "MIT License");
  EXPECT_EQ(shown[1], licence[2]);
  EXPECT_TRUE(shown[2].starts_with("License: MIT ")) << shown[2];
}

// The Debian copyright file (machine-readable) holds the LICENSE file's copyright and
// its text, folded as the format folds it: one leading blank, "." for an empty line.
TEST(Version, TheDebianCopyrightFileHoldsTheLicenceFilesText) {
  const fs::path source = ZUBRIK_SOURCE;
  const std::vector<std::string> licence = lines_of(file_bytes(source / "LICENSE"));
  ASSERT_GE(licence.size(), 5U);
  const std::string copyright = file_bytes(source / "packaging/debian/copyright");
  const std::string holder = licence[2].substr(std::string("Copyright (c) ").size());
  EXPECT_NE(copyright.find("\nCopyright: " + holder + "\n"), std::string::npos) << copyright;
  std::string folded = "\nLicense: Expat\n\nLicense: Expat\n";
  for (std::size_t line = 4; line < licence.size(); ++line) {
    folded += licence[line].empty() ? " .\n" : " " + licence[line] + "\n";
  }
  EXPECT_TRUE(copyright.ends_with(folded)) << copyright;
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
