// What the bench's parts share: their options, finding tools, clearing and comparing a
// run's four outputs, medians of runs, and the lines a run is reported in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "measure.h"

namespace zubrik::bench {

// `--sizes national`: the national-size file (national_bench.h).
inline constexpr int kNationalSize = -1;

struct Options {
  std::filesystem::path tools;    // measured_run, floor, mesh_file_generator, ...
  std::filesystem::path program;  // zubrik01
  std::filesystem::path work;
  std::filesystem::path script;       // the awk peer, bench/mesh_to_mif.awk
  std::filesystem::path fast_script;  // the Python peer, bench/mesh_to_mif.py
  std::vector<std::string> parts = {"one-file", "batch", "small-files", "micro"};
  std::vector<int> sizes = {1, 10, kNationalSize};
  std::vector<int> pairs = {5, 3};  // rounds per size; the last applies to the rest
  std::vector<std::string>
      skip;               // one-file runs left out: cli, replay, console, floor, ogr2ogr, awk
  int peer_runs = 3;      // ogr2ogr runs per size, in the first rounds
  int cpu = -2;           // -2: the last CPU; -1: not pinned
  std::vector<int> jobs;  // the batch's --jobs values; empty: 1, 2, 4, 8, CPUs
  int batch_files = 16;
  int small_files = 2000;        // copies of the sample in the small-files batch
  std::filesystem::path sample;  // samples/L03_62M_47.txt
  int batch_rounds = 3;       // buffered batch and buffered replay, per --jobs value
  int unbuffered_rounds = 1;  // the unbuffered batch, in the first rounds
  int cpus = 1;               // online CPUs
};

bool wants_part(const Options& options, const std::string& part);

std::optional<std::filesystem::path> on_path(const std::string& name);

// The first line a shell command prints, without its line end.
std::string first_line_of(const std::string& command);

// Removes the four outputs of `base_name` in `folder` (when they exist), then flushes
// the page cache, so the next run starts with no write-back of this one pending.
void remove_outputs(const std::filesystem::path& folder, const std::string& base_name);

// Empty when the four outputs of `base_name` in `a` and `b` are the same bytes, else
// what differs first.
std::string compare_outputs(const std::filesystem::path& a, const std::filesystem::path& b,
                            const std::string& base_name);

// The same for the outputs of `a_base` in `a` against those of `b_base` in `b`.
std::string compare_outputs(const std::filesystem::path& a, const std::string& a_base,
                            const std::filesystem::path& b, const std::string& b_base);

// The batch's --jobs values: the option's, else 1, 2, 4, 8 and the CPU count.
std::vector<int> jobs_values(const Options& options);

// How many plain writers run at once for the page cache's limits: 4, 8 and the CPU count.
std::vector<int> page_cache_writers(const Options& options);

RunMeasure medians(const std::vector<RunMeasure>& runs);

double mib(long kib);

void print_run(const std::string& what, int index, const RunMeasure& m);

// A self-timed run (bench/plain_writer): the wall, user and system time of its write calls
// alone, from the line it printed into `log`; the peak RSS stays the measured one.
RunMeasure self_timed(const RunMeasure& measured, const std::filesystem::path& log);

// The figures of the run's last table, one a line, in the order the parts add them: what
// the README's Performance section quotes, each with its range where it has rounds.
void add_summary(const std::string& figure, const std::string& value);
void print_summary();

// "median (low-high)" of the values, each through `format`.
std::string median_range(const std::vector<double>& values, const char* format = "%.3f");

// Bytes free for an unprivileged user in the file system of `folder`.
std::uint64_t free_bytes(const std::filesystem::path& folder);

}  // namespace zubrik::bench
