// The command line's batch as a script meets it, the real program on real files: the
// files in worker processes, each file of a worker converted as it is converted alone
// (whatever the files before it came to, its name's typed spellings included, with no
// descriptor or signal handling left over), so one whose process faults leaves the
// others' outputs as the console writes them; SIGINT, SIGTERM or SIGHUP in the middle of
// a batch (to the batch, or to its whole process group as when its terminal goes) closes
// every started file through its run end and reports the files not started; a batch
// killed outright leaves no conversion running, each stops through its run end and no
// worker takes another file; a system that runs out of open files for the batch's
// processes fails no file; and nothing the batch meets holds it: a FIFO among its files,
// or a reader of standard error that stops reading.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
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
    // A process group of its own, which the batch's jobs join, as a shell's job has.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawnp(&process_, "sh", nullptr, &attributes, argv.data(), environ) != 0)
      process_ = -1;
    posix_spawnattr_destroy(&attributes);
  }
  ~RunningProgram() {
    if (process_ > 0 && !waited_) {
      ::kill(-process_, SIGKILL);
      wait();
    }
  }
  bool started() const { return process_ > 0; }
  void signal(int number) const { ::kill(process_, number); }
  // To the batch and its jobs, as the terminal sends SIGHUP when it goes.
  void signal_group(int number) const { ::kill(-process_, number); }

  // The processes the program has started and not yet seen end.
  std::vector<pid_t> children() const {
    const std::string list =
        "/proc/" + std::to_string(process_) + "/task/" + std::to_string(process_) + "/children";
    std::ifstream in(list);
    std::vector<pid_t> found;
    for (pid_t child = 0; in >> child;) found.push_back(child);
    return found;
  }

  // The exit status; -1 when the program was ended by a signal or did not end in time.
  int wait(std::chrono::seconds deadline = 60s) {
    const auto give_up = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (::waitpid(process_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > give_up) {
        ::kill(-process_, SIGKILL);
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

// Whether a process has ended: gone, or a zombie that its (new) parent has not reaped.
bool process_ended(pid_t process) {
  std::ifstream in("/proc/" + std::to_string(process) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return true;
  const std::size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= stat.size() ||
         stat[name_end + 2] == 'Z' || stat[name_end + 2] == 'X';
}

// The outputs of a file converted in part: each ends with its 0x1A byte after the items
// before the stop, the beginning of what the whole conversion (`whole`) writes.
void expect_stopped_and_closed(const ScratchFolder& folder, const std::string& name,
                               const std::string& whole) {
  for (const std::string& ending : kOutputEndings) {
    const std::string bytes = file_bytes(folder / (name + ending));
    ASSERT_FALSE(bytes.empty()) << name + ending;
    EXPECT_EQ(bytes.back(), '\x1a') << name + ending;
    const std::string complete = file_bytes(folder / (whole + ending));
    EXPECT_LT(bytes.size(), complete.size()) << name + ending << " was not stopped";
    EXPECT_EQ(complete.compare(0, bytes.size() - 1, bytes, 0, bytes.size() - 1), 0)
        << name + ending << " is not a prefix of the whole conversion's";
  }
}

struct SignalCase {
  const char* name;
  int number;
  int status;
  bool to_group = false;  // to the batch's jobs too, as a terminal that goes sends SIGHUP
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
  if (GetParam().to_group) {
    batch.signal_group(GetParam().number);
  } else {
    batch.signal(GetParam().number);
  }
  EXPECT_EQ(batch.wait(), GetParam().status);

  for (const char* name : {"a", "b"}) expect_stopped_and_closed(folder, name, "whole/a");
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
                                           SignalCase{"SIGTERM", SIGTERM, 143},
                                           SignalCase{"SIGHUP", SIGHUP, 129},
                                           SignalCase{"SIGHUPToEveryProcess", SIGHUP, 129, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --format: a stop while the dataset is being written leaves no dataset, not even its
// temporary file.
TEST(BatchProcesses, AStopWhileADatasetIsWrittenLeavesNoDataset) {
  if (!ZUBRIK_GDAL_BUILT_IN) GTEST_SKIP() << "this zubrik01 is built without GDAL";
  ScratchFolder folder;
  ASSERT_EQ(
      run_program(folder, {ZUBRIK_MESH_FILE_GENERATOR, "1", (folder / "mesh.txt").string()}, "")
          .exit_code,
      0);
  RunningProgram conversion(
      folder, {ZUBRIK_BINARY, "--quiet", "--datum", "tokyo", "--format", "GPKG", "mesh.txt"});
  ASSERT_TRUE(conversion.started());
  // Under way: its temporary dataset past its first megabyte.
  ASSERT_TRUE(wait_for([&] {
    for (const auto& entry : fs::directory_iterator(folder.work())) {
      const std::string name = entry.path().filename().string();
      std::error_code error;
      if (name.starts_with(".mesh.zubrik-") && name.ends_with(".gpkg") &&
          fs::file_size(entry.path(), error) > 1'000'000) {
        return true;
      }
    }
    return false;
  }));
  conversion.signal(SIGINT);
  EXPECT_EQ(conversion.wait(), 130);
  const std::vector<std::string> lines =
      lines_of(file_bytes(folder.work().parent_path() / "stderr.log"));
  ASSERT_EQ(lines.size(), 1u) << file_bytes(folder.work().parent_path() / "stderr.log");
  EXPECT_TRUE(lines[0].starts_with("mesh.txt: stopped at step ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("; no dataset was left")) << lines[0];
  EXPECT_EQ(folder.file_names(), std::vector<std::string>{"mesh.txt"});
}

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

// The batch's process killed outright (no handler of its own runs) while its job
// converts a file of real size: the job, told by its parent-death signal, stops through
// its run end, and every output ends with its 0x1A byte.
TEST(BatchProcesses, ABatchKilledOutrightLeavesNoConversionRunningAndEveryOutputClosed) {
  ScratchFolder folder;
  const fs::path input = folder / "kanto.txt";
  const ProgramResult made =
      run_program(folder, {ZUBRIK_MESH_FILE_GENERATOR, "1", input.string()}, "");
  ASSERT_EQ(made.exit_code, 0) << made.standard_error;
  fs::create_directories(folder / "whole");
  fs::copy_file(input, folder / "whole/kanto.txt");
  RunningProgram whole(folder, {ZUBRIK_BINARY, "--quiet", "whole/kanto.txt"});
  ASSERT_EQ(whole.wait(), 0);

  // One write request per item on one thread: well under way when the batch goes, far
  // from its end.
  RunningProgram batch(folder, {ZUBRIK_BINARY, "--unbuffered", "--jobs", "1", "kanto.txt"});
  ASSERT_TRUE(batch.started());
  ASSERT_TRUE(wait_for([&] {
    return fs::exists(folder / "kanto_2.mid") && fs::file_size(folder / "kanto_2.mid") > 1000;
  }));
  const std::vector<pid_t> jobs = batch.children();
  ASSERT_EQ(jobs.size(), 1u);
  batch.signal(SIGKILL);
  EXPECT_EQ(batch.wait(), -1);
  EXPECT_TRUE(wait_for([&] { return process_ended(jobs[0]); }, 60s));
  expect_stopped_and_closed(folder, "kanto", "whole/kanto");
}

// One worker (--jobs 1) for every file, one of them faulting: that file fails alone, and
// a worker started in its place converts the rest as the console does.
TEST(BatchWorkers, AFaultInOneFileLeavesTheRestOfItsWorkersFilesAsTheConsoleWritesThem) {
  ScratchFolder folder;
  const std::string mesh = mesh_of(20);
  fs::create_directories(folder / "console");
  write_file_bytes(folder / "console/mesh.txt", mesh);
  ASSERT_EQ(run_program(folder, {ZUBRIK_BINARY}, "console/mesh\n15\n\n").exit_code, 0);
  for (const char* name : {"a", "fault", "c", "d"})
    write_file_bytes(folder / (name + std::string(".txt")), mesh);
  RunningProgram batch(folder, {ZUBRIK_FAULT_TRIGGER_BINARY, "--unbuffered", "--jobs", "1", "a.txt",
                                "fault.txt", "c.txt", "d.txt"});
  EXPECT_EQ(batch.wait(), 1);
  const std::string error = file_bytes(folder.work().parent_path() / "stderr.log");
  const std::vector<std::string> lines = lines_of(error);
  ASSERT_EQ(lines.size(), 2u) << error;
  EXPECT_EQ(lines[0],
            "fault.txt: the conversion's process was ended by SIGSEGV (Segmentation fault); its "
            "outputs may be incomplete");
  EXPECT_TRUE(
      lines[1].starts_with("zubrik01_fault_trigger: 3 files converted, 1 failed; 60 records, "))
      << lines[1];
  for (const char* name : {"a", "c", "d"}) {
    for (const std::string& ending : kOutputEndings) {
      EXPECT_TRUE(file_bytes(folder / (name + ending)) ==
                  file_bytes(folder / ("console/mesh" + ending)))
          << name + ending << " differs from the console's";
    }
  }
}

// A file of the batch, made in a folder: its bytes, and what is beside it before the run.
struct BatchFileMaker {
  const char* name;  // FILE of FILE.txt
  void (*make)(const ScratchFolder& folder, const std::string& name);
};

void sample_file_in(const ScratchFolder& folder, const std::string& name) {
  write_file_bytes(folder / (name + ".txt"), file_bytes(sample_file()));
}

// Files that fail in each way a file of a worker can: refused before any output, a
// run-time error while an output is written (error 5 at step 27: 200 items are more
// columns than the layer takes), one at the creation of an output (64 at step 34), a
// missing input (63 at step 15), a FIFO (54 at step 16); and the sample between them.
const BatchFileMaker kMixedFiles[] = {
    {"first", sample_file_in},
    {"columns",
     [](const ScratchFolder& folder, const std::string& name) {
       write_file_bytes(folder / (name + ".txt"),
                        mesh_file({record_bytes({"53394611", std::vector<std::int32_t>(200, 100),
                                                 cell_codes('1', {{0, 0, 'F'}})})}));
     }},
    {"second", sample_file_in},
    {"existing",
     [](const ScratchFolder& folder, const std::string& name) {
       sample_file_in(folder, name);
       write_file_bytes(folder / (name + ".mid"), "earlier");
     }},
    {"third", sample_file_in},
    {"missing", [](const ScratchFolder&, const std::string&) {}},
    {"fourth", sample_file_in},
    {"refused",
     [](const ScratchFolder& folder, const std::string& name) {
       std::string sample = file_bytes(sample_file());
       sample.insert(sample.find("\r\n") + 2, "M  short line\r\n");
       write_file_bytes(folder / (name + ".txt"), sample);
     }},
    {"fifo",
     [](const ScratchFolder& folder, const std::string& name) {
       ASSERT_EQ(::mkfifo((folder / (name + ".txt")).c_str(), 0600), 0);
     }},
    {"fifth", sample_file_in},
};

// Each file converted by one worker after the others, byte for byte and line for line as
// when it is the only file: nothing of one file's conversion reaches the next.
TEST(BatchWorkers, EachFileOfOneWorkerConvertsAsWhenItIsTheOnlyFile) {
  ScratchFolder batch_folder;
  std::vector<std::string> arguments{ZUBRIK_BINARY, "--quiet", "--jobs", "1"};
  std::string expected_lines;
  std::vector<std::unique_ptr<ScratchFolder>> alone;
  for (const BatchFileMaker& file : kMixedFiles) {
    file.make(batch_folder, file.name);
    arguments.push_back(std::string(file.name) + ".txt");
    alone.push_back(std::make_unique<ScratchFolder>());
    file.make(*alone.back(), file.name);
    const ProgramResult by_itself =
        run_program(*alone.back(), {ZUBRIK_BINARY, "--quiet", std::string(file.name) + ".txt"}, "");
    EXPECT_FALSE(by_itself.timed_out) << file.name;
    expected_lines += by_itself.standard_error;
  }
  ASSERT_EQ(lines_of(expected_lines).size(), 5u) << expected_lines;  // each failing file's line
  const ProgramResult result = run_program(batch_folder, arguments, "", 60s);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.standard_error, expected_lines);
  for (std::size_t i = 0; i < std::size(kMixedFiles); ++i) {
    const std::string name = kMixedFiles[i].name;
    for (const std::string& ending : kOutputEndings) {
      const fs::path in_batch = batch_folder / (name + ending);
      const fs::path by_itself = *alone[i] / (name + ending);
      ASSERT_EQ(fs::exists(in_batch), fs::exists(by_itself)) << name + ending;
      if (fs::exists(by_itself)) {
        EXPECT_TRUE(file_bytes(in_batch) == file_bytes(by_itself))
            << name + ending << " differs from the file's conversion alone";
      }
    }
  }
}

// Two names of one CP932 form, one after the other in one worker, either first: each
// reads its own file and writes its own outputs, the typed spelling of one never the
// other's.
TEST(BatchWorkers, ANameAndItsLookAlikeInOneWorkerEachConvertTheirOwnFile) {
  const std::vector<std::pair<std::string, std::string>> pairs{{"L03\u301C", "L03\uFF5E"},
                                                               {"L03\uFF5E", "L03\u301C"},
                                                               {"L03\u00A5", "L03\\"},
                                                               {"L03\\", "L03\u00A5"},
                                                               {"c\u2212d", "c\uFF0Dd"}};
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(first + " then " + second);
    ScratchFolder folder;
    write_file_bytes(folder / (first + ".txt"),
                     mesh_file({record_bytes({"53394611", {11}, cell_codes('F', {{0, 0, '7'}})})}));
    write_file_bytes(folder / (second + ".txt"),
                     mesh_file({record_bytes({"53394611", {22}, cell_codes('F', {{0, 0, '7'}})})}));
    const ProgramResult result = run_program(
        folder,
        {ZUBRIK_BINARY, "--quiet", "--items", "1", "--jobs", "1", first + ".txt", second + ".txt"},
        "", 60s);
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(file_bytes(folder / (first + ".mid")), " 11 \r\n\x1a");
    EXPECT_EQ(file_bytes(folder / (second + ".mid")), " 22 \r\n\x1a");
    EXPECT_EQ(folder.file_names().size(), 10u);
  }
}

// What a worker holds while it opens a file (the fault-trigger build keeps the open of a
// file whose name begins "slow" waiting 3 s): its descriptors, what each names, and its
// signals blocked, ignored and caught.
std::vector<std::string> worker_state(const RunningProgram& batch, const ScratchFolder& folder) {
  std::vector<std::string> state;
  std::vector<pid_t> workers;
  const bool opening = wait_for([&] {
    workers = batch.children();
    if (workers.size() != 1) return false;
    std::ifstream syscall("/proc/" + std::to_string(workers[0]) + "/syscall");
    long number = -1;
    return syscall >> number && number == 230;  // clock_nanosleep: the slow open's wait
  });
  if (!opening) {
    ADD_FAILURE() << "the worker was never seen opening the slow file";
    return state;
  }
  const std::string process = "/proc/" + std::to_string(workers[0]);
  const std::string root = folder.work().parent_path().string();
  for (const auto& entry : fs::directory_iterator(process + "/fd")) {
    std::string target = fs::read_symlink(entry.path()).string();
    if (target.starts_with(root)) target = "ROOT" + target.substr(root.size());
    if (const std::size_t number = target.find(":["); number != std::string::npos)
      target = target.substr(0, number);  // socket:[12345], pipe:[...]: the kind alone
    state.push_back(entry.path().filename().string() + " " + target);
  }
  std::sort(state.begin(), state.end());
  std::ifstream status(process + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigBlk") || line.starts_with("SigIgn") || line.starts_with("SigCgt"))
      state.push_back(line);
  }
  return state;
}

// After files of every ending, a worker begins the next one as a worker begins its first:
// the same descriptors, naming the same files, and the same signal handling.
TEST(BatchWorkers, AWorkerBeginsEachFileWithNothingLeftOfTheFilesBefore) {
  ScratchFolder first_only;
  write_file_bytes(first_only / "slow.txt", file_bytes(sample_file()));
  RunningProgram alone(first_only,
                       {ZUBRIK_FAULT_TRIGGER_BINARY, "--quiet", "--jobs", "1", "slow.txt"});
  ASSERT_TRUE(alone.started());
  const std::vector<std::string> beginning = worker_state(alone, first_only);
  EXPECT_EQ(alone.wait(), 0);
  ASSERT_FALSE(beginning.empty());

  ScratchFolder after_others;
  std::vector<std::string> arguments{ZUBRIK_FAULT_TRIGGER_BINARY, "--quiet", "--jobs", "1"};
  for (const BatchFileMaker& file : kMixedFiles) {
    file.make(after_others, file.name);
    arguments.push_back(std::string(file.name) + ".txt");
  }
  write_file_bytes(after_others / "slow.txt", file_bytes(sample_file()));
  arguments.push_back("slow.txt");
  RunningProgram batch(after_others, arguments);
  ASSERT_TRUE(batch.started());
  const std::vector<std::string> later = worker_state(batch, after_others);
  EXPECT_EQ(batch.wait(), 1);
  EXPECT_EQ(later, beginning);

  EXPECT_EQ(lines_of(file_bytes(after_others.work().parent_path() / "stderr.log")).size(), 5u);
}

// The batch's process killed outright while its one worker converts the first of three
// files: the worker stops that file through its run end and takes no other.
TEST(BatchWorkers, AWorkerWhoseBatchIsKilledStopsItsFileAndTakesNoOther) {
  ScratchFolder folder;
  const fs::path input = folder / "kanto.txt";
  const ProgramResult made =
      run_program(folder, {ZUBRIK_MESH_FILE_GENERATOR, "1", input.string()}, "");
  ASSERT_EQ(made.exit_code, 0) << made.standard_error;
  fs::create_directories(folder / "whole");
  fs::copy_file(input, folder / "whole/kanto.txt");
  RunningProgram whole(folder, {ZUBRIK_BINARY, "--quiet", "whole/kanto.txt"});
  ASSERT_EQ(whole.wait(), 0);
  for (const char* name : {"next.txt", "last.txt"}) fs::copy_file(input, folder / name);

  RunningProgram batch(
      folder, {ZUBRIK_BINARY, "--unbuffered", "--jobs", "1", "kanto.txt", "next.txt", "last.txt"});
  ASSERT_TRUE(batch.started());
  ASSERT_TRUE(wait_for([&] {
    return fs::exists(folder / "kanto_2.mid") && fs::file_size(folder / "kanto_2.mid") > 1000;
  }));
  const std::vector<pid_t> workers = batch.children();
  ASSERT_EQ(workers.size(), 1u);
  batch.signal(SIGKILL);
  EXPECT_EQ(batch.wait(), -1);
  EXPECT_TRUE(wait_for([&] { return process_ended(workers[0]); }, 60s));
  expect_stopped_and_closed(folder, "kanto", "whole/kanto");
  for (const char* name : {"next", "last"}) {
    for (const std::string& ending : kOutputEndings)
      EXPECT_FALSE(fs::exists(folder / (name + ending))) << name + ending;
  }
}

// The system out of open files for another job's pipe (a limit of 32 for the batch, which
// is asked for 64 jobs) while other files are converted: every file waits for its process
// instead of failing.
TEST(BatchProcesses, FilesThatFindNoRoomForAProcessWaitForOneInsteadOfFailing) {
  ScratchFolder folder;
  const std::string mesh = mesh_of(20);
  std::vector<std::string> arguments{
      "sh", "-c", "ulimit -n 32 && exec \"$@\"", "sh", ZUBRIK_BINARY, "--jobs", "64"};
  constexpr int kFiles = 80;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i);
    write_file_bytes(folder / (name + ".txt"), mesh);
    arguments.push_back(name + ".txt");
  }
  RunningProgram batch(folder, arguments);
  EXPECT_EQ(batch.wait(), 0);
  const std::string error = file_bytes(folder.work().parent_path() / "stderr.log");
  const std::vector<std::string> lines = lines_of(error);
  ASSERT_EQ(lines.size(), 1u) << error;
  EXPECT_TRUE(
      lines[0].starts_with("zubrik01: " + std::to_string(kFiles) + " files converted, 0 failed; "))
      << lines[0];
}

// A FIFO among the files opens as a file of no bytes (error 54 where the header is read),
// whoever writes to it, also while the progress line, on a terminal, estimates each
// file's records from its first bytes.
struct FifoCase {
  const char* name;
  bool standard_error_a_terminal;
};
std::ostream& operator<<(std::ostream& out, const FifoCase& test) { return out << test.name; }

class FifoInTheBatch : public ::testing::TestWithParam<FifoCase> {};

TEST_P(FifoInTheBatch, IsAFileOfNoBytesAndNoWaitForAWriter) {
  ScratchFolder folder;
  write_file_bytes(folder / "a.txt", mesh_of(20));
  ASSERT_EQ(::mkfifo((folder / "fifo.txt").c_str(), 0600), 0);
  std::vector<std::string> command{ZUBRIK_BINARY, "a.txt", "fifo.txt"};
  if (GetParam().standard_error_a_terminal) {
    const std::optional<fs::path> script = find_on_path("script");
    if (!script) GTEST_SKIP() << "script(1) is not installed";
    // script(1) runs the command on a terminal of its own and copies what it shows.
    command = {script->string(), "-qec", std::string(ZUBRIK_BINARY) + " a.txt fifo.txt",
               "/dev/null"};
  }
  const ProgramResult result = run_program(folder, command, "", 30s);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  const std::string shown = result.standard_output + result.standard_error;
  EXPECT_NE(shown.find("fifo.txt: error 54 at step 16: "), std::string::npos) << shown;
  EXPECT_NE(shown.find("zubrik01: 1 file converted, 1 failed; "), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(StandardError, FifoInTheBatch,
                         ::testing::Values(FifoCase{"AFile", false}, FifoCase{"ATerminal", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The message library's name a FIFO: no library, so the failure line has the built-in
// meaning, and no wait for a writer in the file's process while it looks for the text.
TEST(BatchProcesses, AFifoAtTheMessageLibrarysNameIsNoLibraryAndNoWait) {
  ScratchFolder folder;
  fs::create_directories(folder.home() / "library");
  ASSERT_EQ(::mkfifo((folder.home() / "library/libzubrik01msg.so").c_str(), 0600), 0);
  fs::create_directories(folder.home() / "xdg/zubrik01");
  write_file_bytes(folder.home() / "xdg/zubrik01/settings.ini",
                   "[MessageLibrary]\nFolder = \"" + (folder.home() / "library").string() + "\"\n");
  const ProgramResult result = run_program(folder, {ZUBRIK_BINARY, "missing.txt"}, "", 30s);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.standard_error.starts_with("missing.txt: error 63 at step 15: "))
      << result.standard_error;
}

// Standard error a pipe whose reader has stopped reading and holds no more: SIGTERM
// still ends the batch, with its status; what standard error has no room for is dropped.
TEST(BatchProcesses, AReaderOfStandardErrorThatStopsReadingHoldsTheBatchOnlyUntilASignal) {
  ScratchFolder folder;
  int error_pipe[2];
  ASSERT_EQ(::pipe2(error_pipe, O_CLOEXEC), 0);
  // Files that do not exist: a failure line each, far more than the pipe holds.
  std::vector<std::string> arguments{ZUBRIK_BINARY, "--jobs", "2"};
  for (int i = 0; i < 4000; ++i) arguments.push_back("missing" + std::to_string(i) + ".txt");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, error_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, folder.work().c_str());
  pid_t batch = -1;
  ASSERT_EQ(posix_spawn(&batch, ZUBRIK_BINARY, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Full, as a writer's wait for room sees it (the test keeps a write end to look), with
  // more lines to come.
  const bool full = wait_for([&] {
    pollfd room{error_pipe[1], POLLOUT, 0};
    return ::poll(&room, 1, 0) == 0;
  });
  EXPECT_TRUE(full);
  ::kill(batch, SIGTERM);
  int status = 0;
  const bool ended = wait_for([&] { return ::waitpid(batch, &status, WNOHANG) == batch; }, 30s);
  if (!ended) {
    ::kill(batch, SIGKILL);
    ::waitpid(batch, &status, 0);
  }
  ::close(error_pipe[0]);
  ::close(error_pipe[1]);
  EXPECT_TRUE(ended) << "the batch was still waiting for its reader";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;
}

}  // namespace
}  // namespace zubrik::e2e
