// What the console waits for, the real program through pipes: never for the writer of a
// FIFO given as the input, which opens as an empty file does; and for a reader of its
// transcript that stops reading only until a break or a close (SIGINT, SIGTERM) comes,
// which still end it through its run end.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <ostream>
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

constexpr std::string_view kKeyPrompt = "任意のキーを押してください";
constexpr std::string_view kEmptyFileReport = "Zubrik01 [16行]:エラー[54]";

// The console started in the folder's work folder with its standard input a pipe the test
// keeps open, its transcript a pipe the test reads only when asked, standard error to
// /dev/null; the operator's home and settings folders those of the scratch folder.
class HeldConsole {
 public:
  explicit HeldConsole(const ScratchFolder& folder) {
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
    input_ = input[1];
    output_ = output[0];
    output_writer_ = output[1];
    std::vector<std::string> environment{
        "HOME=" + folder.home().string(), "XDG_CONFIG_HOME=" + (folder.home() / ".config").string(),
        "XDG_CONFIG_DIRS=" + (folder.home() / "xdg").string(), "LC_ALL=C.UTF-8"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      const std::string name = text.substr(0, text.find('=') + 1);
      if (name != "HOME=" && name != "XDG_CONFIG_HOME=" && name != "XDG_CONFIG_DIRS=" &&
          name != "LC_ALL=")
        environment.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(ZUBRIK_BINARY), nullptr};
    const std::string directory = folder.work().string();
    process_ = ::fork();
    if (process_ == 0) {
      ::setpgid(0, 0);
      const int quiet = ::open("/dev/null", O_WRONLY);
      if (::chdir(directory.c_str()) == 0 && ::dup2(input[0], STDIN_FILENO) >= 0 &&
          ::dup2(output[1], STDOUT_FILENO) >= 0 && ::dup2(quiet, STDERR_FILENO) >= 0) {
        ::execve(ZUBRIK_BINARY, argv, envp.data());
      }
      ::_exit(127);
    }
    ::close(input[0]);
  }
  ~HeldConsole() {
    if (process_ > 0 && !ended_) {
      ::kill(-process_, SIGKILL);
      ::waitpid(process_, nullptr, 0);
    }
    for (const int descriptor : {input_, output_, output_writer_}) {
      if (descriptor >= 0) ::close(descriptor);
    }
  }
  HeldConsole(const HeldConsole&) = delete;
  HeldConsole& operator=(const HeldConsole&) = delete;

  bool started() const { return process_ > 0; }

  void type(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(input_, bytes.data(), bytes.size());
      if (written <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // Reads what the transcript holds now.
  void read_transcript() {
    std::array<char, 4096> piece;
    pollfd ready{output_, POLLIN, 0};
    while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
      const ssize_t got = ::read(output_, piece.data(), piece.size());
      if (got <= 0) return;
      transcript.append(piece.data(), static_cast<std::size_t>(got));
    }
  }

  // Whether the console waits for room for its transcript: asleep, though answers wait
  // to be read, with its transcript's pipe full as a wait for room sees it (the test keeps
  // a write end of its own to look).
  bool waiting_for_the_transcripts_reader() const {
    int answers_unread = 0;
    pollfd room{output_writer_, POLLOUT, 0};
    return ::ioctl(input_, FIONREAD, &answers_unread) == 0 && answers_unread > 0 &&
           ::poll(&room, 1, 0) == 0 && state() == 'S';
  }

  void signal(int number) const { ::kill(process_, number); }

  bool running() const { return ::waitpid(process_, nullptr, WNOHANG) == 0; }

  // The process's state as /proc shows it: 'R' running, 'S' asleep in a wait, ...
  char state() const {
    std::ifstream in("/proc/" + std::to_string(process_) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat.size() ? stat[name_end + 2] : '?';
  }

  // The exit status once the console has ended by itself; none when it was still
  // running at the deadline (it is then killed) or was ended by a signal.
  std::optional<int> wait(std::chrono::seconds deadline = 30s) {
    int status = 0;
    ended_ = wait_for([&] { return ::waitpid(process_, &status, WNOHANG) == process_; }, deadline);
    if (!ended_) return std::nullopt;
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
  }

  std::string transcript;

 private:
  pid_t process_ = -1;
  bool ended_ = false;
  int input_ = -1;
  int output_ = -1;
  int output_writer_ = -1;
};

// A FIFO as the input is an input of no bytes at its opening, as an empty file is: the
// same report at step 16, the same transcript, whether or not anything writes to it.
TEST(ConsoleWaits, AFifoAsTheInputIsAnEmptyFileNotAWaitForItsWriter) {
  ScratchFolder empty;
  write_file_bytes(empty / "x.txt", "");
  const ProgramResult of_empty = run_program(empty, {ZUBRIK_BINARY}, "x\n15\n\n");
  ASSERT_EQ(of_empty.exit_code, 0);
  ASSERT_NE(of_empty.standard_output.find(kEmptyFileReport), std::string::npos)
      << of_empty.standard_output;

  ScratchFolder fifo;
  ASSERT_EQ(::mkfifo((fifo / "x.txt").c_str(), 0600), 0);
  const ProgramResult of_fifo = run_program(fifo, {ZUBRIK_BINARY}, "x\n15\n\n", 30s);
  EXPECT_FALSE(of_fifo.timed_out);
  EXPECT_EQ(of_fifo.exit_code, 0);
  EXPECT_EQ(of_fifo.standard_output, of_empty.standard_output);
}

struct SignalCase {
  const char* name;
  int number;
};
std::ostream& operator<<(std::ostream& out, const SignalCase& test) { return out << test.name; }

class ConsoleSignal : public ::testing::TestWithParam<SignalCase> {};

// Where the console once waited for the FIFO's writer, it now waits for the report's
// key: a break or a close ends that wait, and the run, through its run end.
TEST_P(ConsoleSignal, EndsTheRunWhereAFifoAsTheInputOnceHeldIt) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo((folder / "x.txt").c_str(), 0600), 0);
  HeldConsole console(folder);
  ASSERT_TRUE(console.started());
  console.type("x\n15\n");
  wait_for([&] {
    console.read_transcript();
    return console.transcript.find(kKeyPrompt) != std::string::npos;
  });
  ASSERT_TRUE(console.running());
  console.signal(GetParam().number);
  EXPECT_EQ(console.wait(), 0) << "the console did not end by itself";
  console.read_transcript();
  EXPECT_NE(console.transcript.find(kEmptyFileReport), std::string::npos) << console.transcript;
}

// A reader of the transcript that stops reading: the console waits for it while it has
// rows to write, and a break or a close ends that wait; the transcript is then given up.
TEST_P(ConsoleSignal, EndsTheRunThoughTheTranscriptsReaderHasStoppedReading) {
  ScratchFolder folder;
  HeldConsole console(folder);
  ASSERT_TRUE(console.started());
  // An item count it cannot read, again and again: far more rows than the pipe holds.
  std::string answers = "x\n";
  for (int i = 0; i < 2000; ++i) answers += "abc\n";
  console.type(answers);
  EXPECT_TRUE(wait_for([&] { return console.waiting_for_the_transcripts_reader(); }));
  ASSERT_TRUE(console.running());
  console.signal(GetParam().number);
  EXPECT_EQ(console.wait(), 0) << "the console was still waiting for its reader";
}

INSTANTIATE_TEST_SUITE_P(BreakOrClose, ConsoleSignal,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT},
                                           SignalCase{"SIGTERM", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zubrik::e2e
