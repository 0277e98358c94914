// Without the system's CP932 converter the program says so at start, before it asks or
// opens anything: the command line in one line with a usage error's exit status, the
// console as its start-up failures are shown. No name is refused for want of a form.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

const std::string kNoConverter =
    "the system has no CP932 code-page converter (iconv cannot open CP932: the C "
    "library's code-page modules are missing)";

// The program's command with the library preloaded: through env, or under an emulator
// through its own option for the emulated program's environment.
std::vector<std::string> without_converter(std::vector<std::string> arguments) {
  const std::string preload = "LD_PRELOAD=" ZUBRIK_NO_CONVERTER_LIBRARY;
  if (kProgramEmulator.empty()) {
    // A sanitized build wants its runtime first among the libraries; the preloaded one
    // replaces iconv_open alone, which the sanitizers do not watch.
    const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
    const std::string asan_options =
        std::string("ASAN_OPTIONS=verify_asan_link_order=0") +
        (sanitizer_options != nullptr ? std::string(":") + sanitizer_options : std::string());
    arguments.insert(arguments.begin(), {"env", preload, asan_options});
  } else {
    arguments.insert(arguments.begin(), {std::string(kProgramEmulator), "-E", preload});
  }
  return arguments;
}

TEST(MissingCodePageConverter, TheCommandLineSaysSoInOneLineAndConvertsNothing) {
  ScratchFolder folder;
  std::filesystem::copy_file(sample_file(), folder / "L03_62M_47.txt");
  const ProgramResult result =
      run_program(folder, without_converter({ZUBRIK_BINARY, "L03_62M_47.txt"}), "");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.standard_error, "zubrik01: " + kNoConverter + "\n");
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(folder.file_names(), std::vector<std::string>{"L03_62M_47.txt"});
}

TEST(MissingCodePageConverter, TheConsoleShowsItAsAStartUpFailure) {
  ScratchFolder folder;
  const ProgramResult result =
      run_program(folder, without_converter({ZUBRIK_BINARY}), "L03_62M_47\n15\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.standard_error, "zubrik01.EXE: " + kNoConverter + "\n");
  EXPECT_EQ(result.standard_output, "");  // no question asked
  EXPECT_TRUE(folder.file_names().empty());
}

// The shim does take the converter away: the same run without it converts.
TEST(MissingCodePageConverter, WithTheConverterTheSameRunConverts) {
  ScratchFolder folder;
  std::filesystem::copy_file(sample_file(), folder / "L03_62M_47.txt");
  const ProgramResult result =
      run_program(folder, {ZUBRIK_BINARY, "--quiet", "L03_62M_47.txt"}, "");
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(folder.file_names().size(), 5u);
}

}  // namespace
}  // namespace zubrik::e2e
