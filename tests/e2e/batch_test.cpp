// The command line's batch as a script meets it, the real program on real files: each
// file in a process of its own, so one whose process faults leaves the others' outputs
// as the console writes them; SIGINT or SIGTERM in the middle of a batch closes every
// started file through its run end and reports the files not started.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

extern char** environ;

namespace zubrik::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> kOutputEndings{".mif", ".mid", "_2.mif", "_2.mid"};

// A mesh file of `count` records of 15 items, every third-level mesh of 5339-xx distinct.
std::string mesh_of(int count) {
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    const int second = i / 100;
    const int third = i % 100;
    char code[16];
    std::snprintf(code, sizeof code, "5339%d%d%d%d", second / 8, second % 8, third / 10,
                  third % 10);
    records.push_back(record_bytes(
        {code, std::vector<std::int32_t>(15, 100), cell_codes('1', {{0, 0, 'F'}, {9, 9, '7'}})}));
  }
  return mesh_file(records);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The program started in the work folder, not waited for: standard error to a file.
class RunningProgram {
 public:
  RunningProgram(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
    // A fault ends the process by its signal in a sanitizer build too, as it does in the
    // program as shipped.
    std::string script =
        "cd \"$1\" && shift && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0\" "
        "exec \"$@\" 2> ../stderr.log > ../stdout.log";
    std::vector<std::string> command{"sh", "-c", script, "sh", folder.work().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&process_, "sh", nullptr, nullptr, argv.data(), environ) != 0) process_ = -1;
  }
  ~RunningProgram() {
    if (process_ > 0 && !waited_) {
      ::kill(process_, SIGKILL);
      wait();
    }
  }
  bool started() const { return process_ > 0; }
  void signal(int number) const { ::kill(process_, number); }

  // The exit status; -1 when the program was ended by a signal or did not end in time.
  int wait(std::chrono::seconds deadline = 60s) {
    const auto give_up = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (::waitpid(process_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > give_up) {
        ::kill(process_, SIGKILL);
        ::waitpid(process_, &status, 0);
        waited_ = true;
        return -1;
      }
      std::this_thread::sleep_for(5ms);
    }
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t process_ = -1;
  bool waited_ = false;
};

bool wait_for(const std::function<bool()>& done, std::chrono::seconds deadline = 30s) {
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

struct SignalCase {
  const char* name;
  int number;
  int status;
};
std::ostream& operator<<(std::ostream& out, const SignalCase& test) { return out << test.name; }

class SignalMidBatch : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalMidBatch, StartedFilesAreClosedThroughTheirRunEndTheOthersReported) {
  ScratchFolder folder;
  const std::string mesh = mesh_of(1000);  // long enough to be under way when the signal comes
  for (const char* name : {"a", "b", "c", "d"})
    write_file_bytes(folder / (name + std::string(".txt")), mesh);
  // The whole conversion of one, for what a prefix must be.
  fs::create_directories(folder / "whole");
  write_file_bytes(folder / "whole/a.txt", mesh);
  RunningProgram whole(folder, {ZUBRIK_BINARY, "--quiet", "whole/a.txt"});
  ASSERT_EQ(whole.wait(), 0);

  RunningProgram batch(
      folder, {ZUBRIK_BINARY, "--unbuffered", "--jobs", "2", "a.txt", "b.txt", "c.txt", "d.txt"});
  ASSERT_TRUE(batch.started());
  // Both started files well into their records.
  ASSERT_TRUE(wait_for([&] {
    return fs::exists(folder / "a_2.mid") && fs::file_size(folder / "a_2.mid") > 1000 &&
           fs::exists(folder / "b_2.mid") && fs::file_size(folder / "b_2.mid") > 1000;
  }));
  batch.signal(GetParam().number);
  EXPECT_EQ(batch.wait(), GetParam().status);

  for (const char* name : {"a", "b"}) {
    for (const std::string& ending : kOutputEndings) {
      const std::string bytes = file_bytes(folder / (name + ending));
      ASSERT_FALSE(bytes.empty()) << name + ending;
      EXPECT_EQ(bytes.back(), '\x1a') << name + ending;
      const std::string complete = file_bytes(folder / ("whole/a" + ending));
      EXPECT_LT(bytes.size(), complete.size()) << name + ending << " was not stopped";
      EXPECT_EQ(complete.compare(0, bytes.size() - 1, bytes, 0, bytes.size() - 1), 0)
          << name + ending << " is not a prefix of the whole conversion's";
    }
  }
  for (const char* name : {"c", "d"}) {
    for (const std::string& ending : kOutputEndings)
      EXPECT_FALSE(fs::exists(folder / (name + ending)));
  }
  const std::vector<std::string> lines =
      lines_of(file_bytes(folder.work().parent_path() / "stderr.log"));
  ASSERT_EQ(lines.size(), 5u) << file_bytes(folder.work().parent_path() / "stderr.log");
  EXPECT_TRUE(lines[0].starts_with("a.txt: stopped at step ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("b.txt: stopped at step ")) << lines[1];
  EXPECT_EQ(lines[2], "c.txt: not converted: the batch was interrupted before this file");
  EXPECT_EQ(lines[3], "d.txt: not converted: the batch was interrupted before this file");
  EXPECT_TRUE(lines[4].starts_with("zubrik01: 0 files converted, 2 failed, 2 not converted; "))
      << lines[4];
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalMidBatch,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT, 130},
                                           SignalCase{"SIGTERM", SIGTERM, 143}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BatchProcesses, AFileWhoseProcessFaultsLeavesTheOthersAsTheConsoleWritesThem) {
  ScratchFolder folder;
  const std::string mesh = mesh_of(20);
  // The console's run of the same bytes, for what the others must hold.
  fs::create_directories(folder / "console");
  write_file_bytes(folder / "console/mesh.txt", mesh);
  ASSERT_EQ(run_program(folder, {ZUBRIK_BINARY}, "console/mesh\n15\n\n").exit_code, 0);
  for (const char* name : {"a", "fault", "c"})
    write_file_bytes(folder / (name + std::string(".txt")), mesh);

  // The fault-trigger build faults at the 20th write to a file whose name begins "fault".
  RunningProgram batch(folder, {ZUBRIK_FAULT_TRIGGER_BINARY, "--unbuffered", "--jobs", "3", "a.txt",
                                "fault.txt", "c.txt"});
  EXPECT_EQ(batch.wait(), 1);
  const std::string error = file_bytes(folder.work().parent_path() / "stderr.log");
  const std::vector<std::string> lines = lines_of(error);
  ASSERT_EQ(lines.size(), 2u) << error;
  EXPECT_EQ(lines[0],
            "fault.txt: the conversion's process was ended by SIGSEGV (Segmentation fault); its "
            "outputs may be incomplete");
  // The summary begins with the name the program was started by.
  EXPECT_TRUE(
      lines[1].starts_with("zubrik01_fault_trigger: 2 files converted, 1 failed; 40 records, "))
      << lines[1];
  for (const char* name : {"a", "c"}) {
    for (const std::string& ending : kOutputEndings) {
      EXPECT_TRUE(file_bytes(folder / (name + ending)) ==
                  file_bytes(folder / ("console/mesh" + ending)))
          << name + ending << " differs from the console's";
    }
  }
}

}  // namespace
}  // namespace zubrik::e2e
