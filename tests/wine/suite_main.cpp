// The Windows suite runs as one program, so that the whole run shares one Xvfb display
// and one wine prefix (making a prefix takes seconds; a test takes about one).
#include <gtest/gtest.h>

#include "wine_desktop.h"

namespace {

class DesktopEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    zubrik::wine::WineDesktop::set_up();
    if (!zubrik::wine::WineDesktop::skip_reason().empty()) {
      std::printf("Windows suite skipped: %s\n", zubrik::wine::WineDesktop::skip_reason().c_str());
    }
  }
  void TearDown() override { zubrik::wine::WineDesktop::tear_down(); }
};

}  // namespace

int main(int count, char** arguments) {
  ::testing::InitGoogleTest(&count, arguments);
  ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);
  return RUN_ALL_TESTS();
}
