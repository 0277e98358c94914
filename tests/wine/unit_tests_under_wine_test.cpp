// The portable unit tests and the Windows host's, cross-built, pass under wine.
#include "wine_desktop.h"

namespace zubrik::wine {
namespace {

TEST(UnitTestsUnderWine, AllPass) {
  ZUBRIK_NEED_WINE_DESKTOP();
  const CommandResult run =
      run_command({WineDesktop::wine(), (WineDesktop::windows_build() / "unit_tests.exe").string()},
                  std::chrono::seconds(300));
  const std::size_t summary = run.output.rfind("[==========]");
  std::printf("unit_tests.exe: %s",
              run.output.substr(summary == std::string::npos ? 0 : summary).c_str());
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ]"), std::string::npos);
}

}  // namespace
}  // namespace zubrik::wine
