/*
 * Times the command line on one very large generated input, beside a plain writer that puts out
 * the same bytes. A first run at --jobs 1 makes the outputs that are moved into the reference
 * folder; the later command line runs are compared with them and the plain writer takes its bytes
 * from them. Each round then starts every run once, in a fixed order, and clears the run folder
 * after it. The measurements are kept by run name, and the tables, ratios and summary lines look
 * them up by spelling the same name again, so a run renamed in one place must be renamed in the
 * others.
 */
#include "national_bench.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "write_plan.h"

namespace zubrik::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kItemCount = 16;  // the 1976 data: a line width of 237
constexpr long kRecords = 473500;
// At 6400 records a mesh, 73 meshes would hold 467,200 records, too few; 74 hold 473,600, of which
// the last 100 are cut.
constexpr int kFirstLevelMeshes = 74;  // the last one cut short at kRecords
constexpr const char* kBaseName = "national";
// For the room check only: the outputs come to about 13,000 bytes a record.
constexpr double kOutputBytesPerRecord = 13500;
constexpr double kSpareBytes = 2e9;

struct Run {
  std::string name;
  std::vector<std::string> arguments;
  bool pinned = false;      // to the one-file runs' CPU
  bool self_timed = false;  // the plain writer's own report
  // 0 marks a command line run: the byte check takes only those, and the page cache figures leave
  // them out.
  int writers = 0;          // the plain writer's
};

// Everything in the run folder but the input.
void remove_outputs_but_input(const fs::path& run, const std::string& input) {
  // The paths are gathered before anything is removed, because it is unspecified whether a
  // directory iterator still reports entries deleted during its walk.
  std::vector<fs::path> outputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(run)) {
    if (entry.path().filename() != input) outputs.push_back(entry.path());
  }
  for (const fs::path& path : outputs) fs::remove(path);
  ::sync();
}

std::uint64_t output_bytes(const fs::path& folder) {
  std::uint64_t bytes = 0;
  for (const char* suffix : kOutputSuffixes) {
    // file_size throws when a file is missing, so a total is never formed from an incomplete set.
    bytes += fs::file_size(folder / (std::string(kBaseName) + suffix));
  }
  return bytes;
}

// Both range helpers need at least one value: for an empty vector min_element and max_element
// return end, which must not be dereferenced.
double range_low(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double range_high(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

void run_national_bench(const Options& options, int rounds) {
  const fs::path launcher = options.tools / "measured_run";
  const fs::path folder = options.work / "national";
  const fs::path run = folder / "run";
  const fs::path reference = folder / "reference";
  // Cleared before the free space is read, so that what an earlier run left behind does not count
  // as used room.
  fs::remove_all(folder);
  const double estimate = kRecords * kOutputBytesPerRecord;
  // 473,500 records at 13,500 bytes come to about 6.39 GB; twice that and the 2 GB to spare make
  // about 14.8 GB.
  const double needed = 2 * estimate + kSpareBytes;  // the reference and one run's outputs
  const double free = static_cast<double>(free_bytes(options.work));
  std::printf("\nnational size: %ld records of %d items, %d round(s)\n", kRecords, kItemCount,
              rounds);
  if (free < needed) {
    std::printf("  skipped: %.1f GB free in the work folder's file system, %.1f GB needed\n",
                free / 1e9, needed / 1e9);
    return;
  }
  fs::create_directories(run);
  fs::create_directories(reference);
  const std::string input = std::string(kBaseName) + ".txt";
  measure(launcher,
          {(options.tools / "mesh_file_generator").string(), "--items", std::to_string(kItemCount),
           "--records", std::to_string(kRecords), std::to_string(kFirstLevelMeshes),
           (run / input).string()},
          folder, "/dev/null");

  // The input is named without a folder, so these arguments work only for a process started in the
  // run folder.
  auto command_line = [&](int jobs) {
    return std::vector<std::string>{options.program.string(), "--jobs", std::to_string(jobs),
                                    "--quiet", input};
  };
  // The reference outputs: a first run of the command line at --jobs 1.
  measure(launcher, command_line(1), run, "/dev/null", folder / "run.log");
  for (const char* suffix : kOutputSuffixes) {
    // A rename inside the work folder moves the outputs without copying gigabytes, and leaves the
    // run folder with the input alone, as the rounds expect it.
    fs::rename(run / (std::string(kBaseName) + suffix), reference / (std::string(kBaseName) + suffix));
  }
  ::sync();
  const std::uint64_t bytes = output_bytes(reference);
  std::printf("  %ld records, %llu output bytes (the command line's at --jobs 1)\n", kRecords,
              static_cast<unsigned long long>(bytes));
  std::fflush(stdout);

  const std::vector<int> writer_counts = page_cache_writers(options);
  const std::string cpus = std::to_string(options.cpus);
  auto plain = [&](int writers, bool offsets) {
    // Mapped: 6 GB of anonymous copies would lower the dirty limit for the writer alone.
    std::vector<std::string> arguments = {(options.tools / "plain_writer").string(), "--mapped",
                                          "--writers", std::to_string(writers)};
    if (offsets) arguments.push_back("--offsets");
    // The source is the reference set and the target a bare base name, so the writer's files land
    // in the run folder under the names the command line uses, and the same clean-up removes them.
    arguments.insert(arguments.end(), {(reference / kBaseName).string(), kBaseName});
    return arguments;
  };
  std::vector<Run> runs = {
      {"CLI, jobs 1", command_line(1), true, false, 0},
      {"CLI, jobs " + cpus, command_line(options.cpus), false, false, 0},
      {"plain writer", plain(1, false), true, true, 1},
  };
  for (const int w : writer_counts) {
    runs.push_back({std::to_string(w) + " writers, own files", plain(w, false), false, true, w});
    runs.push_back({std::to_string(w) + " writers, at offsets", plain(w, true), false, true, w});
  }

  std::map<std::string, std::vector<RunMeasure>> measured;
  for (int round = 1; round <= rounds; ++round) {
    // Every run has its turn within a round, so a slow spell of the machine falls on neighbouring
    // runs and not on all repeats of one.
    for (const Run& r : runs) {
      // The pin is a setting that holds until it is changed, so it is set anew before each run; -1
      // stands for a run that is not pinned.
      pin_measured_runs(r.pinned ? options.cpu : -1);
      RunMeasure m = measure(launcher, r.arguments, run, "/dev/null", folder / "run.log");
      // The report has to be read now: the next run is given the same log file.
      if (r.self_timed) m = self_timed(m, folder / "run.log");
      if (round == 1 && r.writers == 0) {
        // The comparison must come before the outputs are removed below. One round is enough for
        // it, as the arguments do not change between rounds.
        const std::string check = compare_outputs(run, reference, kBaseName);
        std::printf("  check, %s against --jobs 1: %s\n", r.name.c_str(),
                    check.empty() ? "the same bytes in all four files" : check.c_str());
        if (!check.empty()) throw std::runtime_error(r.name + " does not write the same bytes");
      }
      // Each run thus starts with the input as the only file, and the sync in the helper keeps
      // leftover disk work out of the next run's time.
      remove_outputs_but_input(run, input);
      print_run(r.name, round, m);
      measured[r.name].push_back(m);
    }
  }
  // The last run of a round may have been an unpinned one, so the one-file runs' CPU is put back
  // for whatever is measured afterwards.
  pin_measured_runs(options.cpu);
  fs::remove_all(folder);

  std::printf("\nnational size: medians of %d round(s), %.2f GB of output\n\n", rounds, bytes / 1e9);
  std::printf("| run | wall s (range) | user s | sys s | GB/s | peak RSS MiB |\n");
  std::printf("|---|---:|---:|---:|---:|---:|\n");
  for (const Run& r : runs) {
    const std::vector<RunMeasure>& all = measured[r.name];
    std::vector<double> walls;
    for (const RunMeasure& m : all) walls.push_back(m.wall_seconds);
    const RunMeasure m = medians(all);
    // The GB/s column divides the output bytes by the median wall time; it is not a median of the
    // rounds' rates.
    std::printf("| %s | %.3f (%.3f-%.3f) | %.3f | %.3f | %.2f | %.2f |\n", r.name.c_str(),
                m.wall_seconds, range_low(walls), range_high(walls), m.user_seconds,
                m.system_seconds, bytes / m.wall_seconds / 1e9, mib(m.peak_rss_kib));
  }
  // Divides the wall times of the same round and only then takes the median. Three rounds of
  // 3.0/2.0, 4.4/4.0 and 2.4/2.0 s give 1.50, 1.10 and 1.20, printed as 1.20 (1.10-1.50). Both
  // names must be those of runs that were measured, since the map answers an unknown name with an
  // empty list.
  auto ratio = [&](const std::string& top, const std::string& bottom) {
    std::vector<double> values;
    const std::vector<RunMeasure>& a = measured[top];
    const std::vector<RunMeasure>& b = measured[bottom];
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      values.push_back(a[i].wall_seconds / b[i].wall_seconds);
    }
    std::printf("  %s / %s: %.2f (%.2f-%.2f)\n", top.c_str(), bottom.c_str(), median(values),
                range_low(values), range_high(values));
    add_summary("national, " + top + " / " + bottom, median_range(values, "%.2f"));
  };
  for (const char* name : {"CLI, jobs 1", "plain writer"}) {
    std::vector<double> walls;
    for (const RunMeasure& m : measured[name]) walls.push_back(m.wall_seconds);
    add_summary(std::string("national, ") + name + ", wall s", median_range(walls));
  }
  {
    std::vector<double> walls;
    for (const RunMeasure& m : measured["CLI, jobs " + cpus]) walls.push_back(m.wall_seconds);
    add_summary("national, CLI, jobs " + cpus + ", wall s", median_range(walls));
  }
  std::printf("\nwall-time ratios, median of the rounds' own (range):\n");
  ratio("CLI, jobs 1", "plain writer");
  ratio("CLI, jobs " + cpus, "plain writer");
  ratio("CLI, jobs " + cpus, cpus + " writers, own files");
  ratio("CLI, jobs " + cpus, cpus + " writers, at offsets");
  ratio("CLI, jobs 1", "CLI, jobs " + cpus);
  for (const Run& r : runs) {
    if (r.writers == 0) continue;
    std::vector<double> rates;
    // A rate for each round, so that the summary can give a range: 6.2e9 bytes in 2.5 s are 2.48
    // GB/s.
    for (const RunMeasure& m : measured[r.name]) rates.push_back(bytes / m.wall_seconds / 1e9);
    add_summary("national, page cache, " + (r.writers == 1 ? std::string("1 writer") : r.name) +
                    ", GB/s",
                median_range(rates, "%.2f"));
  }
  std::string rss;
  for (const Run& r : runs) {
    // With several writers the figure would be that of one process among many, so only
    // single-command runs are listed.
    if (r.writers > 1) continue;
    char text[96];
    std::snprintf(text, sizeof text, "%s%s %.2f", rss.empty() ? "" : ", ", r.name.c_str(),
                  mib(medians(measured[r.name]).peak_rss_kib));
    rss += text;
  }
  add_summary("national, peak RSS MiB of the largest process", rss);
  std::printf(
      "  plain writer: its write calls alone, the bytes in memory before the clock; N writers: "
      "N processes at once, each its share of every file\n");
  std::fflush(stdout);
}

}  // namespace zubrik::bench
