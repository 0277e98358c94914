// The one run driver: whichever way a run's steps finish, the ending is reported once, by
// the front end's policy, and then comes the run end: the window first, then every
// channel, each output with its 0x1A; a refusal at the close reaches the policy last.
#include "program/run_driver.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error_numbers.h"
#include "core/run_error.h"
#include "support/memory_files.h"
#include "textio/channel_table.h"

namespace zubrik::program {
namespace {

using testing::MemoryFiles;

// What the policy was told, in order, with what the channels had done by then.
class RecordingEnding final : public RunEnding {
 public:
  explicit RecordingEnding(const MemoryFiles& files) : files_(files) {}

  // The entry is recorded before the throw, so a window that closes during the report leaves the
  // same text in told as a report that returns normally.
  void run_error(const core::RunError& error) override {
    told.push_back("error " + std::to_string(error.number));
    if (throw_window_closed_in_report) throw core::WindowClosed{};
  }
  void break_taken() override {
    told.push_back("break");
    if (throw_window_closed_in_report) throw core::WindowClosed{};
  }
  void window_closed() override { told.push_back("window closed"); }
  void close_window() override {
    // The count of closed files is taken at the moment of the call, so the text itself proves the
    // order: 0 here means no channel had been closed yet.
    told.push_back("close window, " + std::to_string(files_.closed.size()) + " files closed");
  }
  void refused_at_close(const core::RunError& error) override {
    told.push_back("refused at close " + std::to_string(error.number) + ", " +
                   std::to_string(files_.closed.size()) + " files closed");
  }

  std::vector<std::string> told;
  bool throw_window_closed_in_report = false;

 private:
  // Held by reference so each callback sees the current state; the MemoryFiles must outlive this
  // object.
  const MemoryFiles& files_;
};

struct EndingCase {
  const char* name;
  // Runs after both channels are open and picks the ending: returning completes the run, throwing
  // ends it in the way the exception says.
  std::function<void()> last_step;
  std::vector<std::string> told;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// object's raw bytes.
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class DriveRun : public ::testing::TestWithParam<EndingCase> {};

TEST_P(DriveRun, ReportsTheEndingOnceThenClosesTheWindowAndThenEveryChannel) {
  // Only run_error and break_taken look at the flag, so for the completed and window_closed cases
  // both passes behave alike.
  for (const bool window_closes_in_report : {false, true}) {
    MemoryFiles files;
    textio::ChannelTable channels(files);
    RecordingEnding ending(files);
    ending.throw_window_closed_in_report = window_closes_in_report;
    drive_run(
        [&] {
          channels.open(2, "a.mif", textio::ChannelMode::output);
          channels.open(4, "a.mid", textio::ChannelMode::output);
          GetParam().last_step();
        },
        channels, ending);
    // The expected list is the same in both passes: a WindowClosed thrown out of a report must
    // neither escape drive_run nor add a "window closed" entry, and close_window must still
    // follow.
    EXPECT_EQ(ending.told, GetParam().told) << "window closes in the report: "
                                            << window_closes_in_report;
    EXPECT_EQ(files.closed, (std::vector<std::string>{"a.mif", "a.mid"}));
    // The steps write nothing to channel 2, so the end byte is the whole content.
    EXPECT_EQ(files.stored["a.mif"], "\x1a");
    EXPECT_EQ(files.open_handles(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, DriveRun,
    ::testing::Values(
        EndingCase{"completed", [] {}, {"close window, 0 files closed"}},
        EndingCase{"run_error",
                   [] { core::raise_run_error(core::errors::kOverflow, core::Detail{}); },
                   {"error 6", "close window, 0 files closed"}},
        EndingCase{"break_requested", [] { throw core::BreakRequested{}; },
                   {"break", "close window, 0 files closed"}},
        // Ctrl+X in a line entry: error 98, reported as the break it is.
        EndingCase{"break_in_a_line_entry",
                   [] { core::raise_run_error(core::errors::kBreakInEntry, core::Detail{}); },
                   {"break", "close window, 0 files closed"}},
        EndingCase{"window_closed", [] { throw core::WindowClosed{}; },
                   {"window closed", "close window, 0 files closed"}}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

TEST(DriveRun, AnOutputRefusedAtTheCloseReachesThePolicyAfterEveryChannelIsClosed) {
  MemoryFiles files;
  // Room for 10 bytes against 100 written. With buffered output the write inside the steps
  // succeeds and the refusal comes only when the close flushes, so no "error" entry is expected.
  files.disk_room = 10;
  textio::ChannelTable channels(files, textio::OutputBuffering::buffered);
  RecordingEnding ending(files);
  drive_run(
      [&] {
        channels.open(2, "a.mif", textio::ChannelMode::output);
        channels.write(channels.output_channel(2), std::string(100, 'x'));
      },
      channels, ending);
  // Fatal on a mismatch, because the lines below index told[0] and told[1].
  ASSERT_EQ(ending.told.size(), 2u);
  EXPECT_EQ(ending.told[0], "close window, 0 files closed");
  // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
  // error number open.
  EXPECT_EQ(ending.told[1].rfind("refused at close ", 0), 0u) << ending.told[1];
  EXPECT_TRUE(ending.told[1].ends_with(", 1 files closed")) << ending.told[1];
}

}  // namespace
}  // namespace zubrik::program
