// The conversion benchmark: for each input size, the converter against the floor of its
// own write calls, and against GDAL's ogr2ogr writing the same features as MIF.
//
//   zubrik_bench --tools DIR --program PATH --work DIR [--pairs N] [--sizes 1,10]
//                [--peer-runs N] [--cpu N]
//
// For each size (first-level meshes of 6400 records): makes the input, runs the
// converter once to have its outputs and derive its write plan, then alternates
// converter and floor runs (A B A B ...), each into fresh files with the page cache
// flushed between runs and every run pinned to one CPU (the last, unless --cpu names
// another or -1 none), and quotes the median of the pairwise wall-time ratios. When
// ogr2ogr is on PATH, the same features go from CSV with WKT geometry to
// "MapInfo File" with FORMAT=MIF, timed the same way.
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "measure.h"
#include "peer_csv.h"
#include "write_plan.h"

namespace {

namespace fs = std::filesystem;
using zubrik::bench::median;
using zubrik::bench::RunMeasure;

constexpr int kItemCount = 15;
constexpr int kRecordsPerFirstLevelMesh = 6400;
constexpr const char* kBaseName = "L03_62M_47";

struct Options {
  fs::path tools;    // measured_run, floor, mesh_file_generator
  fs::path program;  // zubrik01
  fs::path work;
  int pairs = 5;
  int cpu = -2;  // -2: the last CPU; -1: not pinned
  int peer_runs = 3;
  std::vector<int> sizes = {1, 10};
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--tools") {
      options.tools = value;
    } else if (key == "--program") {
      options.program = value;
    } else if (key == "--work") {
      options.work = value;
    } else if (key == "--pairs") {
      options.pairs = std::atoi(value.c_str());
    } else if (key == "--cpu") {
      options.cpu = std::atoi(value.c_str());
    } else if (key == "--peer-runs") {
      options.peer_runs = std::atoi(value.c_str());
    } else if (key == "--sizes") {
      options.sizes.clear();
      std::stringstream list(value);
      for (std::string size; std::getline(list, size, ',');) {
        options.sizes.push_back(std::atoi(size.c_str()));
      }
    } else {
      throw std::runtime_error("unknown option " + key);
    }
  }
  if (options.tools.empty() || options.program.empty() || options.work.empty() ||
      options.pairs < 1) {
    throw std::runtime_error(
        "usage: zubrik_bench --tools DIR --program PATH --work DIR [--pairs N] [--sizes 1,10] "
        "[--peer-runs N] [--cpu N, -1 for none]");
  }
  // Every run starts in a folder of its own: no path may depend on ours.
  options.tools = fs::absolute(options.tools);
  options.program = fs::absolute(options.program);
  options.work = fs::absolute(options.work);
  if (options.cpu == -2) options.cpu = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)) - 1;
  return options;
}

std::optional<fs::path> on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

void remove_outputs(const fs::path& folder) {
  for (const char* suffix : zubrik::bench::kOutputSuffixes) {
    fs::remove(folder / (std::string(kBaseName) + suffix));
  }
  ::sync();  // the next run starts with no write-back of this one pending
}

std::string first_line_of(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char line[256];
    if (std::fgets(line, sizeof line, pipe) != nullptr) text = line;
    ::pclose(pipe);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

double mib(long kib) { return kib / 1024.0; }

struct SizeResult {
  int meshes = 0;
  long records = 0;
  long print_items = 0;
  std::uint64_t output_bytes = 0;
  RunMeasure program;  // medians over the program's runs
  RunMeasure floor;
  long rss_lowest = 0, rss_highest = 0;
  double floor_ratio = 0;  // median of the pairwise program / floor ratios
  std::vector<double> pair_ratios;
  double floor_cpu_ratio = 0;  // the same for user + system time
  std::optional<RunMeasure> peer;
  double peer_ratio = 0;  // program / ogr2ogr, medians
  long peer_features = 0;
};

RunMeasure medians(const std::vector<RunMeasure>& runs) {
  std::vector<double> wall, user, sys, rss;
  for (const RunMeasure& r : runs) {
    wall.push_back(r.wall_seconds);
    user.push_back(r.user_seconds);
    sys.push_back(r.system_seconds);
    rss.push_back(static_cast<double>(r.peak_rss_kib));
  }
  return {median(wall), median(user), median(sys), static_cast<long>(median(rss))};
}

void print_run(const char* what, int index, const RunMeasure& m) {
  std::printf("  %-8s %d: wall %7.3f s  user %6.3f s  sys %6.3f s  peak RSS %6.2f MiB\n", what,
              index, m.wall_seconds, m.user_seconds, m.system_seconds, mib(m.peak_rss_kib));
  std::fflush(stdout);
}

SizeResult bench_size(const Options& options, int meshes) {
  SizeResult result;
  result.meshes = meshes;
  const fs::path launcher = options.tools / "measured_run";
  const fs::path folder = options.work / ("size-" + std::to_string(meshes));
  const fs::path run = folder / "run";
  fs::remove_all(folder);
  fs::create_directories(run);
  const fs::path input = run / (std::string(kBaseName) + ".txt");
  const fs::path answers = folder / "answers";
  std::ofstream(answers, std::ios::binary) << kBaseName << '\n'
                                           << kItemCount << '\n'
                                           << '\n';  // name, item count, closing prompt

  std::printf("size %d: %d first-level mesh(es)\n", meshes, meshes);
  std::fflush(stdout);
  zubrik::bench::measure(
      launcher,
      {(options.tools / "mesh_file_generator").string(), std::to_string(meshes), input.string()},
      folder, "/dev/null");
  result.records = static_cast<long>(meshes) * kRecordsPerFirstLevelMesh;

  // One run for the outputs: the write plan and the peer's CSV come from them.
  const fs::path transcript = folder / "transcript.txt";
  zubrik::bench::measure(launcher, {options.program.string()}, run, answers, transcript);
  const zubrik::bench::WritePlan plan =
      zubrik::bench::derive_write_plan(run, kBaseName, kItemCount);
  const fs::path plan_file = folder / "write-plan.bin";
  zubrik::bench::save_write_plan(plan, plan_file);
  result.print_items = plan.print_items;
  for (const std::uint64_t bytes : plan.bytes) result.output_bytes += bytes;
  std::printf("  %ld records, %ld print items, %ld write calls, %llu output bytes\n",
              result.records, result.print_items, static_cast<long>(plan.entries.size()),
              static_cast<unsigned long long>(result.output_bytes));
  std::fflush(stdout);

  const std::optional<fs::path> ogr2ogr = on_path("ogr2ogr");
  const fs::path csv = folder / "peer-csv";
  if (ogr2ogr)
    result.peer_features = zubrik::bench::write_peer_csv(run, kBaseName, kItemCount, csv);
  remove_outputs(run);

  std::vector<RunMeasure> program_runs, floor_runs;
  std::vector<double> cpu_ratios;
  for (int pair = 1; pair <= options.pairs; ++pair) {
    const RunMeasure a = zubrik::bench::measure(launcher, {options.program.string()}, run, answers);
    remove_outputs(run);
    const RunMeasure b = zubrik::bench::measure(
        launcher, {(options.tools / "floor").string(), plan_file.string(), kBaseName}, run,
        "/dev/null");
    remove_outputs(run);
    print_run("program", pair, a);
    print_run("floor", pair, b);
    program_runs.push_back(a);
    floor_runs.push_back(b);
    result.pair_ratios.push_back(a.wall_seconds / b.wall_seconds);
    cpu_ratios.push_back((a.user_seconds + a.system_seconds) / (b.user_seconds + b.system_seconds));
  }
  result.program = medians(program_runs);
  result.floor = medians(floor_runs);
  result.floor_ratio = median(result.pair_ratios);
  result.floor_cpu_ratio = median(cpu_ratios);
  result.rss_lowest = result.rss_highest = program_runs.front().peak_rss_kib;
  for (const RunMeasure& r : program_runs) {
    result.rss_lowest = std::min(result.rss_lowest, r.peak_rss_kib);
    result.rss_highest = std::max(result.rss_highest, r.peak_rss_kib);
  }

  if (!ogr2ogr) {
    std::printf("  peer skipped: ogr2ogr is not on PATH (Debian package gdal-bin)\n");
  } else if (options.peer_runs > 0) {
    std::vector<RunMeasure> peer_runs;
    const fs::path out = folder / "peer-mif";
    for (int i = 1; i <= options.peer_runs; ++i) {
      fs::remove_all(out);
      ::sync();
      const RunMeasure m = zubrik::bench::measure(
          launcher,
          {ogr2ogr->string(), "-f", "MapInfo File", "-dsco", "FORMAT=MIF", "-oo",
           "KEEP_GEOM_COLUMNS=NO", "-a_srs", "EPSG:4326", out.string(), csv.string()},
          folder, "/dev/null", folder / "ogr2ogr.log");
      print_run("ogr2ogr", i, m);
      peer_runs.push_back(m);
    }
    result.peer = medians(peer_runs);
    result.peer_ratio = result.program.wall_seconds / result.peer->wall_seconds;
    fs::remove_all(out);
  }
  fs::remove(plan_file);
  fs::remove_all(csv);
  return result;
}

void print_table(const Options& options, const std::vector<SizeResult>& results,
                 const std::string& load_at_start) {
  utsname system{};
  ::uname(&system);
  std::printf("\nmachine: %s, %ld cores, %s %s\n",
              first_line_of("sed -n 's/^model name\\s*: //p' /proc/cpuinfo | head -n 1").c_str(),
              ::sysconf(_SC_NPROCESSORS_ONLN), system.sysname, system.release);
  std::printf("load average (1, 5, 15 min) at the start: %s; at the end: %s\n",
              load_at_start.c_str(), first_line_of("cut -d' ' -f1-3 /proc/loadavg").c_str());
  std::printf("pairs: %d (program, floor alternating); peer runs: %d; ", options.pairs,
              options.peer_runs);
  if (options.cpu >= 0) {
    std::printf("every run pinned to CPU %d\n\n", options.cpu);
  } else {
    std::printf("runs not pinned\n\n");
  }
  std::printf(
      "| input | records | print items | output bytes | wall s | user s | sys s | peak RSS MiB "
      "| floor wall s | program / floor | CPU program / floor |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const SizeResult& r : results) {
    std::printf(
        "| %d first-level mesh%s | %ld | %ld | %llu | %.2f | %.2f | %.2f | %.2f | %.2f | %.3f | "
        "%.3f |\n",
        r.meshes, r.meshes == 1 ? "" : "es", r.records, r.print_items,
        static_cast<unsigned long long>(r.output_bytes), r.program.wall_seconds,
        r.program.user_seconds, r.program.system_seconds, mib(r.program.peak_rss_kib),
        r.floor.wall_seconds, r.floor_ratio, r.floor_cpu_ratio);
  }
  std::printf("\npairwise program / floor ratios:\n");
  for (const SizeResult& r : results) {
    std::printf("  %d:", r.meshes);
    for (const double ratio : r.pair_ratios) std::printf(" %.3f", ratio);
    std::printf("  (peak RSS %.2f to %.2f MiB)\n", mib(r.rss_lowest), mib(r.rss_highest));
  }
  if (results.size() >= 2) {
    const double low = mib(results.front().program.peak_rss_kib);
    const double high = mib(results.back().program.peak_rss_kib);
    std::printf("peak RSS, largest input against smallest: %+.1f %%\n", (high / low - 1) * 100);
  }

  bool any_peer = false;
  for (const SizeResult& r : results) any_peer = any_peer || r.peer.has_value();
  if (!any_peer) return;
  std::printf(
      "\npeer: %s; CSV with WKT geometry (the same features, both layers) to\n"
      "ogr2ogr -f \"MapInfo File\" -dsco FORMAT=MIF -oo KEEP_GEOM_COLUMNS=NO "
      "-a_srs EPSG:4326\n\n",
      first_line_of("ogr2ogr --version").c_str());
  std::printf(
      "| input | features | ogr2ogr wall s | user s | sys s | peak RSS MiB | program / "
      "ogr2ogr |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  for (const SizeResult& r : results) {
    if (!r.peer) continue;
    std::printf("| %d first-level mesh%s | %ld | %.2f | %.2f | %.2f | %.2f | %.3f |\n", r.meshes,
                r.meshes == 1 ? "" : "es", r.peer_features, r.peer->wall_seconds,
                r.peer->user_seconds, r.peer->system_seconds, mib(r.peer->peak_rss_kib),
                r.peer_ratio);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse(argc, argv);
    zubrik::bench::pin_measured_runs(options.cpu);
    const std::string load_at_start = first_line_of("cut -d' ' -f1-3 /proc/loadavg");
    std::vector<SizeResult> results;
    for (const int meshes : options.sizes) results.push_back(bench_size(options, meshes));
    print_table(options, results, load_at_start);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zubrik_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
