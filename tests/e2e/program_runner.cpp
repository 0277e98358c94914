/*
 * Starts a program in a scratch folder with piped standard streams, collects what it writes and
 * how it ends, and builds or splits the mesh files such runs work on. A test makes a
 * ScratchFolder, puts input in its work folder and calls run_converter or run_program, which
 * forks, feeds and drains the pipes against one deadline, then reaps the child. Failing to make a
 * folder or a pipe throws; a failed run or file access is recorded as a gtest failure and still
 * returns a value. For test data, record_bytes lays out fields from area_field and cell_codes,
 * mesh_file joins the records, and mesh_records takes such a file apart.
 */
#include "e2e/program_runner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace zubrik::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Both ends close on exec; the child's dup2 onto 0, 1 and 2 clears that for its copies.
struct Pipe {
  // -1 marks an end that is closed or was never opened; close_fd and poll both skip negative
  // descriptors.
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int ends[2];
    // Without O_CLOEXEC the program would inherit the write end of its own input pipe and never
    // see end of file on standard input.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    read_end = ends[0];
    write_end = ends[1];
  }
};

// Resetting the caller's descriptor makes a second call harmless, so the cleanup in run_program
// need not know which ends are already closed.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The parent's environment with the operator's home, settings folders and locale
// replaced: the run stays inside the scratch folder and its transcript is UTF-8.
std::vector<std::string> child_environment(const ScratchFolder& folder) {
  const std::array<std::string, 4> replaced = {
      "HOME=" + folder.home().string(),
      "XDG_CONFIG_HOME=" + (folder.home() / ".config").string(),
      "XDG_CONFIG_DIRS=" + (folder.home() / "xdg").string(),
      "LC_ALL=C.UTF-8",
  };
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Names are compared up to and including "=", so "HOME=" does not match "HOMEPAGE=x". An entry
    // without "=" gives npos + 1, which is 0, hence an empty text that matches none of the four.
    const bool overridden =
        std::any_of(replaced.begin(), replaced.end(), [&](const std::string& r) {
          return text.substr(0, text.find('=') + 1) ==
                 std::string_view(r).substr(0, r.find('=') + 1);
        });
    if (!overridden) environment.emplace_back(text);
  }
  environment.insert(environment.end(), replaced.begin(), replaced.end());
  return environment;
}

// The pointers lead into the strings' own buffers, so `texts` must outlive the result and stay
// unchanged. The closing null is how execve finds the end of the list.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_program(const char* program, char* const* argv, char* const* envp,
                                 const char* directory, int input, int output, int error_output,
                                 int exec_report) {
  ::setpgid(0, 0);  // a group of its own, so a timeout also ends what it started
  if (::chdir(directory) == 0 && ::dup2(input, STDIN_FILENO) >= 0 &&
      ::dup2(output, STDOUT_FILENO) >= 0 && ::dup2(error_output, STDERR_FILENO) >= 0) {
    ::execve(program, argv, envp);
  }
  // Saved first, since the write may change errno. A successful execve never gets here: it closes
  // the report pipe instead, and the parent reads end of file.
  const int failure = errno;
  [[maybe_unused]] const ssize_t ignored = ::write(exec_report, &failure, sizeof failure);
  ::_exit(127);
}

}  // namespace

ScratchFolder::ScratchFolder() {
  // mkdtemp overwrites the six X in place, so afterwards `pattern` holds the name of the folder
  // really made.
  std::string pattern = (fs::temp_directory_path() / "zubrik-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  work_ = root_ / "work";
  home_ = root_ / "home";
  fs::create_directories(work_);
  fs::create_directories(home_);
}

ScratchFolder::~ScratchFolder() {
  if (::testing::Test::HasFailure()) {
    std::cerr << "kept the folder of the failed test: " << root_.string() << "\n";
    return;
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::vector<std::string> ScratchFolder::file_names() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(work_)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order; sorting lets tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<fs::path> find_on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::stringstream folders{std::string(path)};
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / std::string(program);
    // X_OK also succeeds for a folder that may be searched, hence the second test.
    if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return candidate;
  }
  return std::nullopt;
}

ProgramResult run_program(const ScratchFolder& folder, const std::vector<std::string>& arguments,
                          std::string_view input, std::chrono::milliseconds timeout) {
  ProgramResult result;
  if (arguments.empty()) {
    ADD_FAILURE() << "no program to run";
    return result;
  }
  fs::path program = arguments[0];
  if (arguments[0].find('/') == std::string::npos) {
    const std::optional<fs::path> found = find_on_path(arguments[0]);
    if (!found) {
      ADD_FAILURE() << arguments[0] << " is not on PATH";
      return result;
    }
    program = *found;
  }

  // A program that stops reading early must not kill the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);

  // argv[0] stays as the caller wrote it, even when the file to execute was found through PATH.
  std::vector<std::string> argv_texts = arguments;
  // A cross build's own programs run under its emulator (the test programs do too).
  if (is_emulated(program)) {
    argv_texts.insert(argv_texts.begin(), std::string(kProgramEmulator));
    program = kProgramEmulator;
  }
  // The texts and pointer arrays are built before the fork because the child must not allocate
  // memory.
  std::vector<std::string> envp_texts = child_environment(folder);
  const std::vector<char*> argv = pointers_to(argv_texts);
  const std::vector<char*> envp = pointers_to(envp_texts);
  const std::string directory = folder.work().string();

  Pipe input_pipe, output_pipe, error_pipe, exec_pipe;
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    return result;
  }
  if (child == 0) {
    become_program(program.c_str(), argv.data(), envp.data(), directory.c_str(),
                   input_pipe.read_end, output_pipe.write_end, error_pipe.write_end,
                   exec_pipe.write_end);
  }
  ::setpgid(child, child);  // also here, so the group exists whichever side runs first
  // The parent drops its copies of the child's ends. With a write end still open here, the reads
  // below would never meet end of file.
  close_fd(input_pipe.read_end);
  close_fd(output_pipe.write_end);
  close_fd(error_pipe.write_end);
  close_fd(exec_pipe.write_end);

  int exec_failure = 0;
  // Blocks until the child has either executed the program, which closes the pipe and gives 0
  // bytes, or sent the errno of its failure.
  const bool exec_failed = ::read(exec_pipe.read_end, &exec_failure, sizeof exec_failure) ==
                           static_cast<ssize_t>(sizeof exec_failure);
  close_fd(exec_pipe.read_end);
  if (exec_failed) {
    // No return here: the child still has to be reaped, and its exit code is then 127.
    ADD_FAILURE() << "could not start " << program << ": " << std::strerror(exec_failure);
  }

  ::fcntl(input_pipe.write_end, F_SETFL, O_NONBLOCK);
  std::size_t input_sent = 0;
  if (input.empty()) close_fd(input_pipe.write_end);

  const Clock::time_point deadline = Clock::now() + timeout;
  auto time_left_ms = [&] {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Clamped at 0, because a negative timeout would make poll wait without limit.
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
  };

  // Feed the input and drain both outputs together: the program answers a question only
  // after its prompt is out, and a full output pipe would stop it.
  while (!result.timed_out && (output_pipe.read_end >= 0 || error_pipe.read_end >= 0)) {
    // Slots keep their meaning throughout: poll ignores an entry whose descriptor is -1 and
    // reports no events for it.
    std::array<pollfd, 3> watched{};
    watched[0] = {output_pipe.read_end, POLLIN, 0};
    watched[1] = {error_pipe.read_end, POLLIN, 0};
    watched[2] = {input_pipe.write_end, POLLOUT, 0};
    const int ready = ::poll(watched.data(), watched.size(), time_left_ms());
    // The next turn computes the remaining time afresh, so interruptions do not extend the
    // deadline.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      result.timed_out = true;
      break;
    }
    if (watched[2].revents & (POLLOUT | POLLERR | POLLHUP)) {
      const ssize_t sent =
          ::write(input_pipe.write_end, input.data() + input_sent, input.size() - input_sent);
      if (sent > 0) input_sent += static_cast<std::size_t>(sent);
      // Counting the input as sent closes the pipe on the next line; left open, its error state
      // would wake poll on every turn.
      if (sent < 0 && errno != EAGAIN && errno != EINTR) input_sent = input.size();  // it hung up
      if (input_sent == input.size()) close_fd(input_pipe.write_end);
    }
    const std::array<std::pair<int*, std::string*>, 2> outputs = {
        std::pair{&output_pipe.read_end, &result.standard_output},
        std::pair{&error_pipe.read_end, &result.standard_error}};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      // A hang-up can come with bytes still in the pipe, so reading goes on until read returns 0.
      if (!(watched[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
      char buffer[65536];
      const ssize_t got = ::read(*outputs[i].first, buffer, sizeof buffer);
      if (got > 0) {
        outputs[i].second->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close_fd(*outputs[i].first);
      }
    }
  }

  int status = 0;
  for (;;) {
    if (result.timed_out) {
      ::kill(-child, SIGKILL);
      ::kill(child, SIGKILL);
    }
    // The outputs can end before the program does. Until the deadline this only looks, once a
    // millisecond; after it, the group has been killed and the wait may block.
    const pid_t done = ::waitpid(child, &status, result.timed_out ? 0 : WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) break;
    if (result.timed_out) continue;
    if (time_left_ms() == 0) {
      result.timed_out = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  close_fd(input_pipe.write_end);
  close_fd(output_pipe.read_end);
  close_fd(error_pipe.read_end);

  if (result.timed_out) {
    ::kill(-child, SIGKILL);  // anything the program left behind in its group
    ADD_FAILURE() << program.filename() << " did not finish within " << timeout.count()
                  << " ms and was killed; its output so far:\n"
                  << result.standard_output;
  }
  // After death by a signal exit_code stays empty, which tests can tell from every real exit code.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

ProgramResult run_converter(const ScratchFolder& folder, std::string_view answers) {
  return run_program(folder, {ZUBRIK_BINARY}, answers);
}

std::string file_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) ADD_FAILURE() << "cannot write " << path;
}

// 42 becomes five blanks and "42". A value of eight or more characters is not cut and would shift
// every later field.
std::string area_field(std::int32_t value) {
  std::string digits = std::to_string(value);
  if (digits.size() < 7) digits.insert(0, 7 - digits.size(), ' ');
  return digits;
}

// With two area values the cell codes start at offset 5 + 8 + 5 + 14 + 7 = 39, as cell_block
// computes. Lengths are not checked, so the municipality must be 5 bytes and the mesh code 8 to
// keep that layout.
std::string record_bytes(const MeshRecord& record) {
  std::string bytes = record.municipality + record.mesh_code + "     ";
  for (const std::int32_t value : record.area_values) bytes += area_field(value);
  return bytes + record.spare_field + record.cell_codes;
}

// Row 2, column 3 is index 23. Rows and columns must lie in 0 to 9, as the index is not checked;
// for a cell listed twice the last code wins.
std::string cell_codes(char fill, std::initializer_list<CellCode> exceptions) {
  std::string codes(100, fill);
  for (const CellCode& cell : exceptions)
    codes[static_cast<std::size_t>(cell.row * 10 + cell.column)] = cell.code;
  return codes;
}

std::string mesh_file(const std::vector<std::string>& records) {
  // "土地利用細分メッシュ" in Shift_JIS: the header line is read and never looked at.
  std::string bytes =
      "L03-b \x93\x79\x92\x6e\x97\x98\x97\x70\x8d\xd7\x95\xaa\x83\x81\x83\x62\x83\x56\x83\x85\r\n";
  for (const std::string& record : records) bytes += record + "\r\n";
  return bytes + "\x1a";
}

std::vector<std::string> mesh_records(std::string_view file) {
  if (!file.empty() && file.back() == '\x1a') file.remove_suffix(1);
  std::vector<std::string> lines;
  while (!file.empty()) {
    const std::size_t end = file.find("\r\n");
    lines.emplace_back(file.substr(0, end));
    // A last line without CR LF is taken whole and ends the loop; otherwise the two line-end bytes
    // go too, so a closing CR LF adds no empty line.
    file.remove_prefix(end == std::string_view::npos ? file.size() : end + 2);
  }
  if (!lines.empty()) lines.erase(lines.begin());  // the header line
  return lines;
}

std::filesystem::path sample_file() { return fs::path(ZUBRIK_SAMPLES) / "L03_62M_47.txt"; }

std::string_view cell_block(std::string_view record, int item_count) {
  const std::size_t start = static_cast<std::size_t>(7 * item_count + 25);  // byte 7N + 26
  // substr throws when the start lies past the end, so a record that short gives an empty view.
  // One ending inside the block gives fewer than 100 codes. The view points into the caller's
  // record.
  return record.size() < start ? std::string_view() : record.substr(start, 100);
}

bool wait_for(const std::function<bool()>& done, std::chrono::seconds deadline) {
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  // The condition is tested before the clock, so one that already holds succeeds whatever the
  // deadline.
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace zubrik::e2e
