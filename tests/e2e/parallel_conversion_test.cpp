// One file of the command line converted on every core (`--jobs 15`, a file alone),
// against the same file converted on one thread (`--jobs 1`): the sample and generated
// files of 1 and 10 first-level meshes, buffered and --unbuffered, byte for byte; errors
// in records of any range, short records and file-size limits of every size ending as on
// one thread; a signal ending every range through its run end.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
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

// `zubrik01 --quiet ARGUMENTS...` in `folder` (relative to the work folder).
ProgramResult convert_in(const ScratchFolder& folder, const std::string& in,
                         std::vector<std::string> arguments,
                         const std::vector<std::string>& before = {}) {
  std::vector<std::string> command{"sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh",
                                   (folder.work() / in).string()};
  command.insert(command.end(), before.begin(), before.end());
  command.push_back(ZUBRIK_BINARY);
  command.push_back("--quiet");
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_program(folder, command, "", std::chrono::seconds(120));
}

// The mesh file generator's file of `meshes` first-level meshes, as `name` in each folder.
void generate(const ScratchFolder& folder, int meshes, const std::string& name,
              const std::vector<std::string>& folders) {
  const fs::path made = folder / "generated.txt";
  const ProgramResult result =
      run_program(folder, {ZUBRIK_MESH_FILE_GENERATOR, std::to_string(meshes), made.string()}, "");
  ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  for (const std::string& in : folders) {
    fs::create_directories(folder / in);
    fs::copy_file(made, folder / in / name);
  }
  fs::remove(made);
}

void expect_same_outputs(const ScratchFolder& folder, const std::string& base,
                         const std::string& in, const std::string& as_in) {
  for (const std::string& ending : kOutputEndings) {
    const std::string bytes = file_bytes(folder / in / (base + ending));
    EXPECT_FALSE(bytes.empty()) << in << "/" << base + ending;
    EXPECT_TRUE(bytes == file_bytes(folder / as_in / (base + ending)))
        << in << "/" << base + ending << " differs from " << as_in << "'s";
  }
}

TEST(OnEveryCore, TheSampleAsOnOneThread) {
  ScratchFolder folder;
  for (const char* in : {"one", "every", "every_unbuffered"}) {
    fs::create_directories(folder / in);
    fs::copy_file(fs::path(ZUBRIK_SAMPLES) / "L03_62M_47.txt", folder / in / "L03_62M_47.txt");
  }
  ASSERT_EQ(convert_in(folder, "one", {"--jobs", "1", "L03_62M_47.txt"}).exit_code, 0);
  ASSERT_EQ(convert_in(folder, "every", {"--jobs", "15", "L03_62M_47.txt"}).exit_code, 0);
  ASSERT_EQ(convert_in(folder, "every_unbuffered", {"--jobs", "15", "--unbuffered", "L03_62M_47.txt"})
                .exit_code,
            0);
  expect_same_outputs(folder, "L03_62M_47", "every", "one");
  expect_same_outputs(folder, "L03_62M_47", "every_unbuffered", "one");
}

// --datum names its datum in both headers, which the prologue writes, as on one thread.
TEST(OnEveryCore, TheDatumAsOnOneThread) {
  ScratchFolder folder;
  generate(folder, 1, "kanto.txt", {"one", "every"});
  for (const char* in : {"one", "every"}) {
    const ProgramResult result = convert_in(folder, in, {"--jobs", in == std::string("one") ? "1" : "15",
                                                         "--datum", "tokyo", "kanto.txt"});
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
  }
  expect_same_outputs(folder, "kanto", "every", "one");
  for (const char* mif : {"kanto.mif", "kanto_2.mif"}) {
    EXPECT_NE(file_bytes(folder / "every" / mif).find("CoordSys Earth Projection 1, 97\r\n"),
              std::string::npos)
        << mif;
  }
}

class OnEveryCoreGenerated : public ::testing::TestWithParam<int> {};

// --unbuffered on one thread writes the same bytes as buffered (the command line's tests
// hold that); on every core it is held against the buffered run on one.
TEST_P(OnEveryCoreGenerated, AsOnOneThreadBufferedAndUnbuffered) {
  ScratchFolder folder;
  generate(folder, GetParam(), "kanto.txt", {"one", "every", "every_unbuffered"});
  const ProgramResult one = convert_in(folder, "one", {"--jobs", "1", "kanto.txt"});
  ASSERT_EQ(one.exit_code, 0) << one.standard_error;
  const ProgramResult every = convert_in(folder, "every", {"--jobs", "15", "kanto.txt"});
  EXPECT_EQ(every.exit_code, 0) << every.standard_error;
  EXPECT_EQ(every.standard_error, "");
  const ProgramResult unbuffered =
      convert_in(folder, "every_unbuffered", {"--jobs", "15", "--unbuffered", "kanto.txt"});
  EXPECT_EQ(unbuffered.exit_code, 0) << unbuffered.standard_error;
  EXPECT_EQ(unbuffered.standard_error, "");
  expect_same_outputs(folder, "kanto", "every", "one");
  expect_same_outputs(folder, "kanto", "every_unbuffered", "one");
}

INSTANTIATE_TEST_SUITE_P(Meshes, OnEveryCoreGenerated, ::testing::Values(1, 10),
                         [](const auto& info) { return std::to_string(info.param) + "_meshes"; });

// ---- endings ------------------------------------------------------------------------

constexpr std::size_t kRecordBytes = 232;  // a generated record of 15 items, CR LF included

// The generated file's bytes from the header line's end on: record `record` at
// `records + record * kRecordBytes`.
using Edit = std::function<void(std::string& bytes, std::size_t records)>;

// An area value beyond 32 bits in the fifth item of each of `records`.
Edit overflowing_at(std::vector<std::size_t> records) {
  return [records](std::string& bytes, std::size_t first) {
    for (const std::size_t record : records) {
      ASSERT_LT(first + (record + 1) * kRecordBytes, bytes.size());
      bytes.replace(first + record * kRecordBytes + 18 + 7 * 4, 7, "  4E9  ");
    }
  };
}

// Record `record` cut to `bytes` bytes.
Edit cut_short(std::size_t record, std::size_t bytes) {
  return [record, bytes](std::string& file, std::size_t first) {
    const std::size_t at = first + record * kRecordBytes;
    ASSERT_LT(at + kRecordBytes, file.size());
    file.erase(at + bytes, kRecordBytes - 2 - bytes);
  };
}

struct EndingCase {
  std::string what;
  int meshes;
  Edit edit;
  std::vector<std::string> options;
  std::optional<int> file_size_limit;  // ulimit -f, in the shell's blocks of 512 bytes
};
void PrintTo(const EndingCase& ending, std::ostream* out) { *out << ending.what; }

class EndsAsOnOneThread : public ::testing::TestWithParam<EndingCase> {};

// Converted on one thread and on every core, buffered and --unbuffered: the same exit
// status, failure line (its error and step) and outputs, byte for byte, or none. On one
// thread a run-time error ends --unbuffered as buffered (the command line's tests hold
// that), so both runs on every core are held against the buffered one there; a refused
// write is met at another item through a buffer than item by item, so under a file-size
// limit each is held against its own kind on one thread.
TEST_P(EndsAsOnOneThread, WithItsFailureLineAndOutputs) {
  const EndingCase& ending = GetParam();
  ScratchFolder folder;
  std::vector<std::string> folders{"one", "every", "every_unbuffered"};
  if (ending.file_size_limit) folders.push_back("one_unbuffered");
  generate(folder, ending.meshes, "kanto.txt", folders);
  for (const std::string& in : folders) {
    std::string bytes = file_bytes(folder / in / "kanto.txt");
    if (ending.edit) ending.edit(bytes, bytes.find("\r\n") + 2);
    write_file_bytes(folder / in / "kanto.txt", bytes);
  }
  std::vector<std::string> before;
  if (ending.file_size_limit) {
    before = {"sh", "-c", "ulimit -f " + std::to_string(*ending.file_size_limit) + " && exec \"$@\"",
              "sh"};
  }
  const auto arguments = [&](const char* jobs, bool unbuffered) {
    std::vector<std::string> made{"--jobs", jobs};
    made.insert(made.end(), ending.options.begin(), ending.options.end());
    if (unbuffered) made.push_back("--unbuffered");
    made.push_back("kanto.txt");
    return made;
  };
  const ProgramResult buffered_one = convert_in(folder, "one", arguments("1", false), before);
  for (const bool unbuffered : {false, true}) {
    SCOPED_TRACE(unbuffered ? "--unbuffered" : "buffered");
    const std::string in = unbuffered ? "every_unbuffered" : "every";
    const bool own_kind = unbuffered && ending.file_size_limit;
    const std::string as_in = own_kind ? "one_unbuffered" : "one";
    const ProgramResult one =
        own_kind ? convert_in(folder, as_in, arguments("1", true), before) : buffered_one;
    const ProgramResult every = convert_in(folder, in, arguments("15", unbuffered), before);
    EXPECT_EQ(every.exit_code, one.exit_code);
    EXPECT_EQ(every.standard_error, one.standard_error);
    for (const std::string& output : kOutputEndings) {
      const fs::path serial = folder / as_in / ("kanto" + output);
      const fs::path parallel = folder / in / ("kanto" + output);
      ASSERT_EQ(fs::exists(parallel), fs::exists(serial)) << output;
      if (!fs::exists(serial)) continue;
      EXPECT_TRUE(file_bytes(parallel) == file_bytes(serial))
          << output << ": " << fs::file_size(parallel) << " bytes where on one thread "
          << fs::file_size(serial);
    }
  }
}

// The 10-mesh file's 64,000 records fall into 45 ranges of about 1,420; the 1-mesh
// file's outputs come to about 83 MB, its cell layer to 79 MB.
INSTANTIATE_TEST_SUITE_P(
    Endings, EndsAsOnOneThread,
    ::testing::Values(
        EndingCase{"AnOverflowInTheFirstRange", 10, overflowing_at({700}), {}, std::nullopt},
        EndingCase{"AnOverflowInAMiddleRange", 10, overflowing_at({30000}), {}, std::nullopt},
        EndingCase{"AnOverflowInTheLastRange", 10, overflowing_at({63990}), {}, std::nullopt},
        EndingCase{"OverflowsInSeveralRanges", 10, overflowing_at({51234, 20000, 42000}), {},
                   std::nullopt},
        EndingCase{"AShortRecord", 10, cut_short(40000, 100), {}, std::nullopt},
        EndingCase{"AShortRecordWithTheCountTrusted", 10, cut_short(40000, 100),
                   {"--items", "15", "--trust-items"}, std::nullopt},
        EndingCase{"ARecordOfItsMeshCodeAloneTrusted", 10, cut_short(25000, 13),
                   {"--items", "15", "--trust-items"}, std::nullopt},
        EndingCase{"AFileSizeLimitInTheHeaders", 1, nullptr, {}, 1},
        EndingCase{"AFileSizeLimitInTheRecords", 1, nullptr, {}, 40000},
        EndingCase{"AFileSizeLimitNearTheEnd", 1, nullptr, {}, 150000},
        EndingCase{"AFileSizeLimitBeyondEveryOutput", 1, nullptr, {}, 400000}),
    [](const auto& info) { return info.param.what; });

// SIGTERM while the ranges are converted (on two processors, so that it comes well before
// the end): every range ends through its run end, and every output is the beginning of
// the whole conversion's, up to where the first range stopped, with its 0x1A.
TEST(OnEveryCore, ASignalEndsEveryRangeThroughItsRunEnd) {
  const std::optional<fs::path> taskset = find_on_path("taskset");
  if (!taskset) GTEST_SKIP() << "taskset is not installed";
  ScratchFolder folder;
  generate(folder, 10, "kanto.txt", {"whole", "stopped"});
  ASSERT_EQ(convert_in(folder, "whole", {"--jobs", "15", "kanto.txt"}).exit_code, 0);

  std::vector<std::string> command{taskset->string(), "-c",      "0-1",    ZUBRIK_BINARY,
                                   "--quiet",         "--jobs", "15",     "kanto.txt"};
  std::vector<char*> argv;
  for (std::string& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const fs::path stopped = folder / "stopped";
  const fs::path here = fs::current_path();
  fs::current_path(stopped);
  pid_t process = -1;
  const int spawned = posix_spawn(&process, argv[0], nullptr, nullptr, argv.data(), environ);
  fs::current_path(here);
  ASSERT_EQ(spawned, 0);
  ASSERT_TRUE(wait_for([&] { return fs::exists(stopped / "kanto_2.mid"); }));
  std::this_thread::sleep_for(200ms);
  ::kill(process, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(process, &status, 0), process);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 143);
  for (const std::string& ending : kOutputEndings) {
    const std::string bytes = file_bytes(stopped / ("kanto" + ending));
    const std::string whole = file_bytes(folder / "whole" / ("kanto" + ending));
    ASSERT_FALSE(bytes.empty()) << ending;
    EXPECT_EQ(bytes.back(), '\x1a') << ending;
    EXPECT_LT(bytes.size(), whole.size()) << ending << " was not stopped";
    EXPECT_EQ(whole.compare(0, bytes.size() - 1, bytes, 0, bytes.size() - 1), 0)
        << ending << " is not the beginning of the whole conversion's";
  }
}

}  // namespace
}  // namespace zubrik::e2e
