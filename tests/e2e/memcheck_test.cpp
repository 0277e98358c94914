// One whole conversion under valgrind's memcheck: no invalid read or write, no use of an
// uninitialised value, nothing leaked.
#include <string>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

// Runs the converter twice under memcheck, each time in its own scratch folder, and relies on the
// exit code to tell a memory error from a normal end.
TEST(Memcheck, AConversionAndAnErrorReportAreClean) {
#ifdef ZUBRIK_SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer build checks memory itself and cannot run under valgrind";
#endif
  if (!find_on_path("valgrind")) GTEST_SKIP() << "valgrind (Debian package valgrind) is not on PATH";
  constexpr int kMemcheckError = 99;
  // The 99 here must match kMemcheckError. Only definitely lost blocks count as leak errors, so
  // memory still reachable at exit does not fail the run.
  const std::vector<std::string> memcheck = {"valgrind", "--quiet", "--error-exitcode=99",
                                             "--leak-check=full", "--errors-for-leak-kinds=definite",
                                             ZUBRIK_BINARY};
  {
    ScratchFolder folder;
    // Each record carries five areas, matching the "5" answered below.
    write_file_bytes(folder / "L03_62M_47.txt",
                     mesh_file({record_bytes({"53394611", {120, 0, 35, 4, 1005}, cell_codes('F', {{2, 3, '7'}})}),
                                record_bytes({"53394612", {1, 2, 3, 4, 5}, cell_codes('1')})}));
    const ProgramResult result = run_program(folder, memcheck, "L03_62M_47\n5\n\n", std::chrono::seconds(60));
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_NE(result.exit_code, kMemcheckError) << result.standard_error;
  }
  {
    ScratchFolder folder;  // no input: the report path
    // A missing input also ends with exit code 0, so this shows no memcheck error, not a
    // conversion.
    const ProgramResult result = run_program(folder, memcheck, "L03_62M_47\n5\n\n", std::chrono::seconds(60));
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  }
}

}  // namespace
}  // namespace zubrik::e2e
