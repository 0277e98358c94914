// The batch's progress line in a real terminal (tmux): it appears on one row, is redrawn
// there in place, and is gone when the batch ends, the summary and the shell's next line
// right below the command; Ctrl+C stops the batch with every started file closed; with
// standard error in a file there is no progress line at all.
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/terminal_session.h"

namespace zubrik::terminal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kProgressStart = "zubrik01: ";

class BatchInTerminal : public TerminalTest {
 protected:
  // A shell in the pane, the driver linked as ./drive in its folder, every byte the pane
  // gets copied to raw.log.
  void start_shell() {
    fs::create_symlink(ZUBRIK_BATCH_DRIVER, session_ / "drive");
    session_.start_shell(120, 24);
    ASSERT_TRUE(session_.wait_for_text(kShellPrompt));
    const fs::path socket = session_.work().parent_path() / "tmux.socket";
    const std::string command = "tmux -S '" + socket.string() + "' pipe-pane -t zubrik 'cat >> " +
                                (session_ / "raw.log").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  void put_file(std::string_view name, std::string_view act) {
    write_file_bytes(session_ / name, act);
  }

  void run_in_shell(std::string_view command) {
    session_.type(std::string(command) + "; echo \"exit $?\"");
    session_.send_keys({"Enter"});
  }

  // The rows the progress line was seen on, and what it said, until the batch ends.
  struct Seen {
    std::set<int> rows;
    std::set<std::string> texts;
  };
  Seen watch_progress_until(std::string_view end_text) {
    Seen seen;
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < give_up) {
      const std::vector<std::string> rows = session_.screen();
      bool ended = false;
      for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].find(" records/s, ") != std::string::npos) {
          seen.rows.insert(static_cast<int>(row));
          seen.texts.insert(rows[row]);
        }
        if (rows[row] == end_text) ended = true;
      }
      if (ended) return seen;
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "the batch did not end; " << session_.screen_dump();
    return seen;
  }

  TerminalSession session_;
};

TEST_F(BatchInTerminal, TheProgressLineIsRedrawnInPlaceAndLeavesTheTerminalClean) {
  start_shell();
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) put_file(name, "records 3000 pace_us 500");
  run_in_shell("./drive --jobs 2 a.txt b.txt c.txt");
  const Seen seen = watch_progress_until("exit 0");
  EXPECT_EQ(seen.rows, std::set<int>{1}) << "the progress line moved or was repeated";
  EXPECT_GE(seen.texts.size(), 3u) << "the progress line was not redrawn";
  for (const std::string& text : seen.texts) EXPECT_EQ(text.rfind(kProgressStart, 0), 0u) << text;

  const std::vector<std::string> rows = session_.screen();
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[1].rfind("zubrik01: 3 files converted, 0 failed; 9000 records, 900000 cells, ", 0),
            0u)
      << session_.screen_dump();
  EXPECT_EQ(rows[2], "exit 0");
  EXPECT_EQ(rows[3], std::string(kShellPrompt));
  for (std::size_t row = 4; row < rows.size(); ++row) EXPECT_EQ(rows[row], "") << row;

  // What the terminal got: each redraw from the line's start with the rest erased, no
  // line end until the summary.
  const std::string raw = file_bytes(session_ / "raw.log");
  const std::size_t first = raw.find("\rzubrik01: 0/3 files");
  const std::size_t summary = raw.find("\r\x1b[Kzubrik01: 3 files converted");
  ASSERT_NE(first, std::string::npos) << raw;
  ASSERT_NE(summary, std::string::npos) << raw;
  const std::string progress = raw.substr(first, summary - first);
  EXPECT_EQ(progress.find('\n'), std::string::npos) << progress;
  EXPECT_NE(progress.find("\x1b[K\rzubrik01: "), std::string::npos) << progress;
}

TEST_F(BatchInTerminal, CtrlCStopsTheBatchWithTheStartedFilesClosedAndStatus130) {
  start_shell();
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) put_file(name, "wait");
  run_in_shell("./drive --jobs 2 a.txt b.txt c.txt d.txt");
  ASSERT_TRUE(session_.wait_until(
      [&] { return fs::exists(session_ / "a.txt.out") && fs::exists(session_ / "b.txt.out"); },
      "the first two files to begin"));
  ASSERT_TRUE(session_.wait_for_text("0/4 files"));
  session_.send_keys({"C-c"});
  ASSERT_TRUE(session_.wait_for_text("exit 130"));
  for (const char* started : {"a.txt.out", "b.txt.out"}) {
    EXPECT_EQ(file_bytes(session_ / started), "begun\nended\n\x1a") << started;
  }
  EXPECT_FALSE(fs::exists(session_ / "c.txt.out"));
  EXPECT_FALSE(fs::exists(session_ / "d.txt.out"));
  const std::vector<std::string> rows = session_.screen();
  ASSERT_GE(rows.size(), 8u);
  const std::string not_begun = ": not converted: the batch was interrupted before this file";
  EXPECT_EQ(rows[1], "batch_driver: a.txt: stopped") << session_.screen_dump();
  EXPECT_EQ(rows[2], "batch_driver: b.txt: stopped");
  EXPECT_EQ(rows[3], "c.txt" + not_begun);
  EXPECT_EQ(rows[4], "d.txt" + not_begun);
  EXPECT_EQ(rows[5].rfind("zubrik01: 0 files converted, 2 failed, 2 not converted; ", 0), 0u)
      << rows[5];
  EXPECT_EQ(rows[6], "exit 130");
}

TEST_F(BatchInTerminal, WithStandardErrorInAFileThereIsNoProgressLine) {
  start_shell();
  for (const char* name : {"a.txt", "b.txt"}) put_file(name, "records 2000 pace_us 500");
  run_in_shell("./drive a.txt b.txt 2> err.log");
  ASSERT_TRUE(session_.wait_for_text("exit 0"));
  const std::string logged = file_bytes(session_ / "err.log");
  EXPECT_EQ(logged.rfind("zubrik01: 2 files converted, 0 failed; 4000 records, ", 0), 0u) << logged;
  EXPECT_EQ(logged.find('\r'), std::string::npos) << logged;
  EXPECT_EQ(logged.find('\x1b'), std::string::npos) << logged;
  EXPECT_EQ(logged.find('\n'), logged.size() - 1) << logged;
  const std::string raw = file_bytes(session_ / "raw.log");
  EXPECT_EQ(raw.find("zubrik01"), std::string::npos) << raw;
}

}  // namespace
}  // namespace zubrik::terminal
