// The benchmarks: how fast Zubrik01 converts against the limits of this machine and
// against what a user could use instead.
//
//   zubrik_bench --tools DIR --program PATH --work DIR
//                [--parts one-file,batch,small-files,micro]
//                [--sizes 1,10,national] [--pairs 5,3] [--peer-runs N] [--skip cli,...] [--cpu N]
//                [--jobs 1,2,4] [--batch-files N] [--small-files N] [--batch-rounds N]
//                [--unbuffered-rounds N]
//
// one-file: for each size (first-level meshes of 6400 records) the command line buffered,
//   the plain writer of its bytes, the item replay, the console and the floor of its write
//   calls, GDAL's ogr2ogr, the Python and the awk script, in rounds, each run pinned to one
//   CPU (the last, unless --cpu names another or -1 none); --pairs gives the rounds per
//   size. The size "national" is the national-size file at --jobs 1 and CPUs, beside the
//   plain writer alone and 4, 8 and CPUs writers at once (national_bench.h).
// batch: 16 files converted by one command line at each --jobs value, buffered and
//   unbuffered, with the buffered replay and memory copies as many at once beside them.
// small-files: 2000 copies of the sample (--small-files) at each --jobs value, beside the
//   plain writer of their outputs as many at once (small_files_bench.h).
// micro: the micro benchmarks of the per-item path (Google Benchmark), when built.
// Before the parts: the machine, its load, and the cost of one write call.
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch_bench.h"
#include "bench_common.h"
#include "one_file_bench.h"
#include "small_files_bench.h"

#ifndef ZUBRIK_BENCH_SOURCE_DIR
#define ZUBRIK_BENCH_SOURCE_DIR "bench"
#endif

namespace {

namespace fs = std::filesystem;
using zubrik::bench::Options;

constexpr long kWriteCostCalls = 2000000;

std::vector<std::string> words(const std::string& list) {
  std::vector<std::string> result;
  std::stringstream text(list);
  for (std::string word; std::getline(text, word, ',');) result.push_back(word);
  return result;
}

std::vector<int> numbers(const std::string& list) {
  std::vector<int> result;
  for (const std::string& word : words(list)) result.push_back(std::atoi(word.c_str()));
  return result;
}

// First-level meshes, or "national" for the national-size file.
std::vector<int> sizes(const std::string& list) {
  std::vector<int> result;
  for (const std::string& word : words(list)) {
    result.push_back(word == "national" ? zubrik::bench::kNationalSize : std::atoi(word.c_str()));
    if (result.back() == 0) throw std::runtime_error("--sizes: " + word + " is no size");
  }
  return result;
}

Options parse(int argc, char** argv) {
  Options options;
  bool parts_given = false, sizes_given = false;
  options.script = fs::path(ZUBRIK_BENCH_SOURCE_DIR) / "mesh_to_mif.awk";
  options.fast_script = fs::path(ZUBRIK_BENCH_SOURCE_DIR) / "mesh_to_mif.py";
  options.sample = fs::path(ZUBRIK_BENCH_SOURCE_DIR) / ".." / "samples" / "L03_62M_47.txt";
  options.cpus = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--tools") {
      options.tools = value;
    } else if (key == "--program") {
      options.program = value;
    } else if (key == "--work") {
      options.work = value;
    } else if (key == "--parts") {
      options.parts = words(value);
      parts_given = true;
    } else if (key == "--pairs") {
      options.pairs = numbers(value);
    } else if (key == "--cpu") {
      options.cpu = std::atoi(value.c_str());
    } else if (key == "--peer-runs") {
      options.peer_runs = std::atoi(value.c_str());
    } else if (key == "--sizes") {
      options.sizes = sizes(value);
      sizes_given = true;
    } else if (key == "--skip") {
      options.skip = words(value);
    } else if (key == "--jobs") {
      options.jobs = numbers(value);
    } else if (key == "--batch-files") {
      options.batch_files = std::atoi(value.c_str());
    } else if (key == "--small-files") {
      options.small_files = std::atoi(value.c_str());
    } else if (key == "--batch-rounds") {
      options.batch_rounds = std::atoi(value.c_str());
    } else if (key == "--unbuffered-rounds") {
      options.unbuffered_rounds = std::atoi(value.c_str());
    } else {
      throw std::runtime_error("unknown option " + key);
    }
  }
  if (options.tools.empty() || options.program.empty() || options.work.empty() ||
      options.pairs.empty() || options.pairs.front() < 1 || options.batch_rounds < 1 ||
      options.batch_files < 1 || options.batch_files > 20 || options.small_files < 1) {
    throw std::runtime_error(
        "usage: zubrik_bench --tools DIR --program PATH --work DIR "
        "[--parts one-file,batch,small-files,micro] "
        "[--sizes 1,10,national] [--pairs 5,3] [--peer-runs N] [--skip "
        "cli,replay,console,floor,ogr2ogr,awk] "
        "[--cpu N, -1 for none] [--jobs 1,2,4,8] [--batch-files N (1-20)] [--small-files N] "
        "[--batch-rounds N] "
        "[--unbuffered-rounds N]");
  }
  // Sizes alone ask for the one-file part alone: the quick comparison of two builds.
  if (sizes_given && !parts_given) options.parts = {"one-file"};
  // Every run starts in a folder of its own: no path may depend on ours.
  options.tools = fs::absolute(options.tools);
  options.program = fs::absolute(options.program);
  options.work = fs::absolute(options.work);
  options.script = fs::absolute(options.script);
  options.fast_script = fs::absolute(options.fast_script);
  options.sample = fs::absolute(options.sample);
  if (options.cpu == -2) options.cpu = options.cpus - 1;
  return options;
}

void print_machine(const Options& options) {
  utsname system{};
  ::uname(&system);
  char machine[512];
  std::snprintf(
      machine, sizeof machine, "%s, %d CPUs online, %s %s, %s MiB of memory",
      zubrik::bench::first_line_of("sed -n 's/^model name\\s*: //p' /proc/cpuinfo | head -n 1")
          .c_str(),
      options.cpus, system.sysname, system.release,
      zubrik::bench::first_line_of("awk '/^MemTotal/ { print int($2 / 1024) }' /proc/meminfo")
          .c_str());
  const std::string file_system = zubrik::bench::first_line_of(
      "df -T '" + options.work.string() + "' | awk 'NR == 2 { print $2 \" on \" $1 }'");
  std::printf("machine: %s\n", machine);
  std::printf("file system of the work folder: %s\n", file_system.c_str());
  zubrik::bench::add_summary("machine", machine);
  zubrik::bench::add_summary("file system of the work folder", file_system);
  std::printf(
      "dirty page cache: written back from %s %% of the memory the kernel can use for it, "
      "writers held at %s %%\n",
      zubrik::bench::first_line_of("cat /proc/sys/vm/dirty_background_ratio").c_str(),
      zubrik::bench::first_line_of("cat /proc/sys/vm/dirty_ratio").c_str());
  std::printf("one-file runs %s\n", options.cpu >= 0
                                        ? ("pinned to CPU " + std::to_string(options.cpu)).c_str()
                                        : "not pinned");
  std::fflush(stdout);
}

std::string load() { return zubrik::bench::first_line_of("cut -d' ' -f1-3 /proc/loadavg"); }

// One write call's cost: a loop of 1-byte writes into a fresh file, the median of three.
void print_write_cost(const Options& options) {
  std::vector<double> walls;
  const fs::path folder = options.work / "write-cost";
  fs::create_directories(folder);
  for (int i = 0; i < 3; ++i) {
    fs::remove(folder / "out");
    const zubrik::bench::RunMeasure m = zubrik::bench::measure(
        options.tools / "measured_run",
        {(options.tools / "write_call_cost").string(), std::to_string(kWriteCostCalls), "out"},
        folder, "/dev/null");
    walls.push_back(m.wall_seconds);
  }
  fs::remove_all(folder);
  std::printf("one write call of 1 byte: %.0f ns (%ld in a loop, median of 3 runs: %.3f s)\n",
              zubrik::bench::median(walls) / kWriteCostCalls * 1e9, kWriteCostCalls,
              zubrik::bench::median(walls));
  for (double& wall : walls) wall = wall / kWriteCostCalls * 1e9;
  zubrik::bench::add_summary("one write call of 1 byte, in a loop, ns",
                             zubrik::bench::median_range(walls, "%.0f"));
  std::fflush(stdout);
}

void run_micro(const Options& options) {
  const fs::path micro = options.tools / "micro_bench";
  if (::access(micro.c_str(), X_OK) != 0) {
    std::printf(
        "\nmicro benchmarks skipped: Google Benchmark (libbenchmark-dev) is not installed\n");
    return;
  }
  std::printf("\nmicro benchmarks\n");
  std::fflush(stdout);
  if (std::system(micro.c_str()) != 0) throw std::runtime_error("the micro benchmarks failed");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse(argc, argv);
    fs::create_directories(options.work);
    zubrik::bench::pin_measured_runs(options.cpu);
    print_machine(options);
    const std::string start_load = load();
    std::printf("load average (1, 5, 15 min) at the start: %s\n", start_load.c_str());
    zubrik::bench::add_summary("load average (1, 5, 15 min) at the start", start_load);
    print_write_cost(options);
    if (zubrik::bench::wants_part(options, "one-file")) {
      zubrik::bench::run_one_file_bench(options);
      std::printf("load average after the one-file part: %s\n", load().c_str());
    }
    if (zubrik::bench::wants_part(options, "batch")) {
      zubrik::bench::pin_measured_runs(-1);  // a batch spreads over the CPUs
      zubrik::bench::run_batch_bench(options);
      std::printf("load average after the batch part: %s\n", load().c_str());
    }
    if (zubrik::bench::wants_part(options, "small-files")) {
      zubrik::bench::pin_measured_runs(-1);
      zubrik::bench::run_small_files_bench(options);
      std::printf("load average after the small-files part: %s\n", load().c_str());
    }
    if (zubrik::bench::wants_part(options, "micro")) run_micro(options);
    const std::string end_load = load();
    std::printf("\nload average at the end: %s\n", end_load.c_str());
    zubrik::bench::add_summary("load average at the end", end_load);
    zubrik::bench::print_summary();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zubrik_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
