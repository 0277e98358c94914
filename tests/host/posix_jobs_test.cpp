// What the POSIX jobs read of a batch's input for the progress line's estimate: the first
// bytes of a regular file, and nothing of anything else, which is opened without waiting
// (a FIFO's open would wait for a writer).
#include "host/posix/posix_jobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace zubrik::host::posix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct StartCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  std::string start;  // what the estimate is given
};
std::ostream& operator<<(std::ostream& out, const StartCase& test) { return out << test.name; }

class InputStart : public ::testing::TestWithParam<StartCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zubrik-jobs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_P(InputStart, IsTheFirstBytesOfARegularFileAndNothingElseWithoutWaiting) {
  const fs::path input = folder_ / "input.txt";
  GetParam().make(input);
  PosixJobs jobs;
  std::future<HostResult<std::string>> start =
      std::async(std::launch::async, [&] { return jobs.input_start(input.string(), 8); });
  const bool returned = start.wait_for(30s) == std::future_status::ready;
  if (!returned) {
    // A writer, so that an open waiting for one goes on and the test can end.
    const int writer = ::open(input.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  EXPECT_TRUE(returned) << "the estimate waited for the file";
  const HostResult<std::string> got = start.get();
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.value, GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputStart,
    ::testing::Values(
        StartCase{"ARegularFile",
                  [](const fs::path& path) {
                    std::ofstream(path, std::ios::binary) << "H 1234567890\r\n";
                  },
                  "H 123456"},
        StartCase{"AFifoWithNoWriter",
                  [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, ""},
        StartCase{"AFolder", [](const fs::path& path) { fs::create_directory(path); }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zubrik::host::posix
