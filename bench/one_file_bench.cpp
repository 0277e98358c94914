/*
 * Runs the program, replays of its writes and other converters against one another on generated
 * inputs of several sizes, and prints how their times compare. For each size, one console run
 * comes first: its outputs give the write plan, the peer's CSV and the bytes that the checks
 * compare with. The contestants then take turns in rounds, and each run's measurement is stored
 * under the contestant's name at the position of its round. The tables and the summary pair those
 * positions to form ratios, which is why names and round order must stay in step. The national
 * size is held back until the tables of the other sizes are out.
 */
#include "one_file_bench.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>

#include "national_bench.h"
#include "peer_csv.h"
#include "write_plan.h"

namespace zubrik::bench {
namespace {

namespace fs = std::filesystem;

// The generator is not told this count, while the program, the plan, the CSV and the scripts are;
// they all have to agree on it.
constexpr int kItemCount = 15;
constexpr int kRecordsPerFirstLevelMesh = 6400;
constexpr const char* kBaseName = "L03_62M_47";
// Text, because it goes onto a command line. It has to stay equal to the 65536 given to
// buffered_write_calls, or the replay and the printed count of writes through 64 KiB would speak
// of different buffers.
constexpr const char* kReplayBuffer = "65536";

// One contestant: its name in the tables and how it runs in the run folder.
struct Contestant {
  // Contestants may share a key: all the entries with several writers have the key "writers", so
  // one --skip drops them together.
  std::string key;  // as --skip names it
  // Also the key of the stored runs, so it must be unique within a size; kRatios and the summary
  // find a contestant by this exact text.
  std::string name;
  std::vector<std::string> arguments;
  fs::path input = "/dev/null";  // standard input
  bool peer_only = false;        // runs only in the first peer_runs rounds (ogr2ogr)
  fs::path outputs;              // where it writes; empty: the run folder
  bool self_timed = false;       // the plain writer: its own report of its write calls
  bool makes_no_folder = false;  // its outputs folder is made for it before each run
};

// Builds the ordinary contestant, which takes part in every round, writes into the run folder and
// is timed from outside. The remaining fields keep their defaults, and callers that need others
// set them afterwards.
Contestant contestant(std::string key, std::string name, std::vector<std::string> arguments,
                      fs::path input = "/dev/null") {
  return {std::move(key), std::move(name), std::move(arguments), std::move(input), false, {}};
}

struct Ratio {
  const char* what;
  // Both are contestant names as in the tables. A ratio whose contestant did not run is left out
  // or shown as a dash.
  const char* numerator;
  const char* denominator;
  const char* note;
};

// The ratios the tables quote, each the median of the rounds' own ratios.
constexpr Ratio kRatios[] = {
    {"CLI / plain writer", "CLI buffered", "plain writer", "the limit"},
    {"item replay / plain writer", "item replay", "plain writer", "items handed over one by one"},
    {"fast script / CLI", "fast script", "CLI buffered", "Python"},
    {"awk script / CLI", "awk script", "CLI buffered", "mawk"},
    {"ogr2ogr / CLI", "ogr2ogr", "CLI buffered", "GDAL"},
    {"console / floor", "console", "floor", "its write calls"},
};

struct SizeResult {
  int meshes = 0;
  long records = 0;
  long print_items = 0;
  long write_calls = 0;
  long buffered_writes = 0;
  std::uint64_t output_bytes = 0;
  // Needed beside the map below, which sorts by name. A name can stand here without any runs, as
  // when the peer is given no rounds.
  std::vector<std::string> order;                       // contestants in running order
  // Entry i of a list belongs to round i + 1: each contestant runs at most once a round, and the
  // one that stops early runs in the first rounds without a gap.
  std::map<std::string, std::vector<RunMeasure>> runs;  // per contestant, per round
};

int pairs_for(const Options& options, std::size_t size_index) {
  // Sizes beyond the end of the list take its last value: with pairs 10, 5, 3 the fifth size gets
  // 3 rounds. The list must not be empty, as size() - 1 would wrap around.
  return options.pairs[std::min(size_index, options.pairs.size() - 1)];
}

// Write calls a replay through a buffer of `size` bytes makes for the plan.
long buffered_write_calls(const WritePlan& plan, std::uint64_t size) {
  // Rounds up for each file by itself, since files do not share a buffer: with 65536 bytes, a file
  // of 65536 needs one call, one of 65537 needs two and an empty one none.
  long calls = 0;
  for (const std::uint64_t bytes : plan.bytes)
    calls += static_cast<long>((bytes + size - 1) / size);
  return calls;
}

// Prepares one size, checks the contestants, runs the rounds and returns the figures. Everything
// lives in one folder for the size, which is emptied at the start and removed at the end; an
// exception on the way leaves it there until the next run of that size.
SizeResult bench_size(const Options& options, int meshes, int pairs) {
  SizeResult result;
  result.meshes = meshes;
  result.records = static_cast<long>(meshes) * kRecordsPerFirstLevelMesh;
  const fs::path launcher = options.tools / "measured_run";
  const fs::path folder = options.work / ("size-" + std::to_string(meshes));
  const fs::path run = folder / "run";
  const fs::path reference = folder / "console-outputs";
  fs::remove_all(folder);
  fs::create_directories(run);
  fs::create_directories(reference);
  const std::string input_name = std::string(kBaseName) + ".txt";
  const fs::path answers = folder / "answers";
  // The stream is a temporary, closed at the end of this statement, so the answers are on file
  // before a run reads them.
  std::ofstream(answers, std::ios::binary) << kBaseName << '\n'
                                           << kItemCount << '\n'
                                           << '\n';  // name, item count, closing prompt

  std::printf("\none file, %d first-level mesh(es), %d round(s)\n", meshes, pairs);
  std::fflush(stdout);
  measure(launcher,
          {(options.tools / "mesh_file_generator").string(), std::to_string(meshes),
           (run / input_name).string()},
          folder, "/dev/null");

  // One console run for the reference outputs: the write plan, the peer's CSV and the
  // checks of the command line and the awk script come from them.
  measure(launcher, {options.program.string()}, run, answers, folder / "transcript.txt");
  // The plan is derived from the outputs in the run folder, so this has to come before they are
  // moved to the reference folder.
  const WritePlan plan = derive_write_plan(run, kBaseName, kItemCount);
  const fs::path plan_file = folder / "write-plan.bin";
  save_write_plan(plan, plan_file);
  result.print_items = plan.print_items;
  result.write_calls = static_cast<long>(plan.entries.size());
  result.buffered_writes = buffered_write_calls(plan, 65536);
  for (const std::uint64_t bytes : plan.bytes) result.output_bytes += bytes;
  std::printf(
      "  %ld records, %ld print items, %ld write calls unbuffered, %ld through 64 KiB, "
      "%llu output bytes\n",
      result.records, result.print_items, result.write_calls, result.buffered_writes,
      static_cast<unsigned long long>(result.output_bytes));
  const std::optional<fs::path> ogr2ogr = on_path("ogr2ogr");
  const fs::path csv = folder / "peer-csv";
  // Also reads the run folder, and therefore stands before the renames as well.
  if (ogr2ogr) write_peer_csv(run, kBaseName, kItemCount, csv);
  for (const char* suffix : kOutputSuffixes) {
    // Moved and not copied: the run folder is left with the input alone, and each contestant has
    // to make its own outputs there.
    fs::rename(run / (std::string(kBaseName) + suffix),
               reference / (std::string(kBaseName) + suffix));
  }

  std::vector<Contestant> contestants;
  // The item count is spelled out here and must equal kItemCount, or the check against the
  // console's bytes fails.
  contestants.push_back(
      contestant("cli", "CLI buffered", {options.program.string(), "--items", "15", input_name}));
  // Takes its bytes from the reference set, which must be in place by now, and writes into the run
  // folder under the common base name.
  Contestant plain = contestant(
      "plain", "plain writer",
      {(options.tools / "plain_writer").string(), (reference / kBaseName).string(), kBaseName});
  plain.self_timed = true;
  contestants.push_back(plain);
  // The page cache's limit for N writers at once: each writes its share of every file.
  for (const int writers : page_cache_writers(options)) {
    const std::string name = std::to_string(writers) + " writers";
    Contestant c = contestant("writers", name,
                              {(options.tools / "plain_writer").string(), "--writers",
                               std::to_string(writers), (reference / kBaseName).string(),
                               (folder / "writers" / kBaseName).string()});
    c.self_timed = true;
    // Several writers get a folder of their own, apart from the input, so it can be thrown away
    // whole after each run.
    c.outputs = folder / "writers";
    c.makes_no_folder = true;
    contestants.push_back(c);
  }
  contestants.push_back(contestant("replay", "item replay",
                                   {(options.tools / "floor").string(), "--buffer", kReplayBuffer,
                                    plan_file.string(), kBaseName}));
  contestants.push_back(contestant("console", "console", {options.program.string()}, answers));
  contestants.push_back(contestant(
      "floor", "floor", {(options.tools / "floor").string(), plan_file.string(), kBaseName}));
  const fs::path peer_out = folder / "peer-mif";
  if (ogr2ogr) {
    // Written out in full because contestant() cannot set the last two values: it runs in the
    // first rounds only, and its outputs go to a folder that is removed before each run and not
    // made for it.
    contestants.push_back(
        {"ogr2ogr",
         "ogr2ogr",
         {ogr2ogr->string(), "-f", "MapInfo File", "-dsco", "FORMAT=MIF", "-oo",
          "KEEP_GEOM_COLUMNS=NO", "-a_srs", "EPSG:4326", peer_out.string(), csv.string()},
         "/dev/null",
         true,
         peer_out});
  } else {
    std::printf("  ogr2ogr skipped: not on PATH (Debian package gdal-bin)\n");
  }
  const std::optional<fs::path> python = on_path("python3");
  if (python) {
    contestants.push_back(contestant("script", "fast script",
                                     {python->string(), options.fast_script.string(), kBaseName,
                                      std::to_string(kItemCount)}));
  } else {
    std::printf("  fast script skipped: no python3 on PATH\n");
  }
  const std::optional<fs::path> awk = on_path("awk");
  if (awk) {
    // The C locale is set through env for this process alone; in another one awk may treat the
    // input as multibyte characters or use a decimal comma.
    contestants.push_back(contestant(
        "awk", "awk script",
        {"/usr/bin/env", "LC_ALL=C", awk->string(), "-v", std::string("base=") + kBaseName, "-v",
         "items=" + std::to_string(kItemCount), "-f", options.script.string(), input_name}));
  } else {
    std::printf("  awk script skipped: no awk on PATH\n");
  }

  // Skipping happens after the reference run, so --skip console drops the timed console runs but
  // not the outputs the others depend on.
  std::erase_if(contestants, [&](const Contestant& c) {
    return std::find(options.skip.begin(), options.skip.end(), c.key) != options.skip.end();
  });

  // Before any timing: the command line and the scripts write the console's bytes, and so
  // does the plain writer.
  for (Contestant& c : contestants) {
    // These four write a full set of outputs into the run folder. The console is the reference
    // itself, and the peer and the several writers write elsewhere.
    if (c.key != "cli" && c.key != "awk" && c.key != "script" && c.key != "plain") continue;
    measure(launcher, c.arguments, run, c.input, folder / "check.log");
    const std::string check = compare_outputs(run, reference, kBaseName);
    std::printf("  check, %s against the console: %s\n", c.name.c_str(),
                check.empty() ? "the same bytes in all four files" : check.c_str());
    // Removed before the next contestant is checked; otherwise files left by this one could pass
    // for the next one's.
    remove_outputs(run, kBaseName);
    if (!check.empty()) throw std::runtime_error(c.name + " does not write the console's bytes");
  }
  std::fflush(stdout);

  for (const Contestant& c : contestants) result.order.push_back(c.name);
  for (int round = 1; round <= pairs; ++round) {
    // One run each per round, in turn, so that the two sides of a ratio are measured close
    // together in time.
    for (const Contestant& c : contestants) {
      // Only later rounds are skipped, so the peer's entry i still belongs to round i + 1.
      if (c.peer_only && round > options.peer_runs) continue;
      if (!c.outputs.empty()) {
        // Removed before the run as well as after it, so that the first round too starts without
        // the folder.
        fs::remove_all(c.outputs);
        ::sync();
        if (c.makes_no_folder) fs::create_directories(c.outputs);
      }
      RunMeasure m = measure(launcher, c.arguments, run, c.input, folder / "run.log");
      // Replaces the launcher's figures by the writer's own while its log is still there; the next
      // run is given the same path.
      if (c.self_timed) m = self_timed(m, folder / "run.log");
      if (c.outputs.empty()) {
        remove_outputs(run, kBaseName);
      } else {
        fs::remove_all(c.outputs);
        ::sync();
      }
      print_run(c.name, round, m);
      result.runs[c.name].push_back(m);
    }
  }
  fs::remove_all(folder);  // the input, the plan, the CSV and the reference outputs
  return result;
}

// Wall time, or CPU time (user and system): on a shared machine a pinned run can wait
// for its CPU, which shows in its wall time only.
enum class Clock { wall, cpu };

double seconds(const RunMeasure& m, Clock clock) {
  // CPU time adds user and system time, so for a process with several busy threads it can exceed
  // the wall time.
  return clock == Clock::wall ? m.wall_seconds : m.user_seconds + m.system_seconds;
}

// The median over the rounds where both ran of numerator / denominator, and the list.
std::pair<double, std::vector<double>> round_ratios(const SizeResult& r, const Ratio& ratio,
                                                    Clock clock = Clock::wall) {
  const auto top = r.runs.find(ratio.numerator);
  const auto bottom = r.runs.find(ratio.denominator);
  std::vector<double> values;
  // The 0 is only a filler: callers must look at whether the list is empty, not at the median.
  if (top == r.runs.end() || bottom == r.runs.end()) return {0, values};
  // Stops at the shorter list: 10 rounds of the command line and 3 of the peer give 3 ratios, each
  // from one round.
  for (std::size_t i = 0; i < top->second.size() && i < bottom->second.size(); ++i) {
    values.push_back(seconds(top->second[i], clock) / seconds(bottom->second[i], clock));
  }
  return {median(values), values};
}

// The fastest run of the numerator against the fastest of the denominator, wall time.
double fastest_ratio(const SizeResult& r, const Ratio& ratio) {
  // A best of 0 means that no run has been seen yet. at() throws for a contestant without runs, so
  // this may be called only once round_ratios has found values for the same ratio.
  auto fastest = [&](const char* name) {
    double best = 0;
    for (const RunMeasure& m : r.runs.at(name)) {
      if (best == 0 || m.wall_seconds < best) best = m.wall_seconds;
    }
    return best;
  };
  return fastest(ratio.numerator) / fastest(ratio.denominator);
}

void print_tables(const std::vector<SizeResult>& results) {
  std::printf("\none file: medians of the rounds (wall, user, system time; peak RSS)\n\n");
  std::printf("| input | run | runs | wall s | user s | sys s | peak RSS MiB |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|\n");
  for (const SizeResult& r : results) {
    for (const std::string& name : r.order) {
      const auto found = r.runs.find(name);
      // Listed in the running order but never run, so there is no median to take.
      if (found == r.runs.end()) continue;
      const RunMeasure m = medians(found->second);
      std::printf("| %d first-level mesh%s | %s | %zu | %.3f | %.3f | %.3f | %.2f |\n", r.meshes,
                  r.meshes == 1 ? "" : "es", name.c_str(), found->second.size(), m.wall_seconds,
                  m.user_seconds, m.system_seconds, mib(m.peak_rss_kib));
    }
  }
  std::printf(
      "\n| input | records | print items | output bytes | write calls, console | "
      "through 64 KiB |\n|---|---:|---:|---:|---:|---:|\n");
  for (const SizeResult& r : results) {
    std::printf("| %d first-level mesh%s | %ld | %ld | %llu | %ld | %ld |\n", r.meshes,
                r.meshes == 1 ? "" : "es", r.records, r.print_items,
                static_cast<unsigned long long>(r.output_bytes), r.write_calls, r.buffered_writes);
  }
  // The same table twice. When the wall ratios swing and the CPU ratios hold still, the runs were
  // waiting and not working.
  for (const Clock clock : {Clock::wall, Clock::cpu}) {
    std::printf("\none file: %s ratios, median of the rounds' own ratios\n\n| input |",
                clock == Clock::wall ? "wall-time" : "CPU-time (user + system)");
    for (const Ratio& ratio : kRatios) std::printf(" %s (%s) |", ratio.what, ratio.note);
    std::printf("\n|---|");
    // One alignment cell for each ratio: heading, separator and rows all walk kRatios, so a ratio
    // added there widens the whole table.
    for (std::size_t i = 0; i < std::size(kRatios); ++i) std::printf("---:|");
    std::printf("\n");
    for (const SizeResult& r : results) {
      std::printf("| %d first-level mesh%s |", r.meshes, r.meshes == 1 ? "" : "es");
      for (const Ratio& ratio : kRatios) {
        const auto [value, values] = round_ratios(r, ratio, clock);
        if (values.empty()) {
          // The dash keeps the later columns in place.
          std::printf(" - |");
        } else {
          std::printf(" %.3f (%.3f-%.3f) |", value, *std::min_element(values.begin(), values.end()),
                      *std::max_element(values.begin(), values.end()));
        }
      }
      std::printf("\n");
    }
  }
  std::printf("\nper round:\n");
  for (const SizeResult& r : results) {
    for (const Ratio& ratio : kRatios) {
      const auto [value, values] = round_ratios(r, ratio);
      if (values.empty()) continue;
      std::printf("  %d, %s: wall", r.meshes, ratio.what);
      for (const double v : values) std::printf(" %.3f", v);
      std::printf("; CPU");
      for (const double v : round_ratios(r, ratio, Clock::cpu).second) std::printf(" %.3f", v);
      std::printf("; fastest against fastest %.3f\n", fastest_ratio(r, ratio));
    }
    const auto floor = r.runs.find("floor");
    if (floor != r.runs.end()) {
      // Divides the whole run by its number of calls, so the process's start is spread over them
      // too: 0.5 s for 1,000,000 calls are 500 ns each.
      std::printf("  %d, one write call as the floor makes them: %.0f ns (its median wall / %ld)\n",
                  r.meshes, medians(floor->second).wall_seconds / r.write_calls * 1e9,
                  r.write_calls);
    }
  }
  if (results.size() >= 2) {
    // The first and the last result stand for the smallest and the largest input, so the wording
    // holds when the sizes are given in ascending order.
    const auto low = results.front().runs.find("CLI buffered");
    const auto high = results.back().runs.find("CLI buffered");
    if (low != results.front().runs.end() && high != results.back().runs.end()) {
      // A median of 4400 KiB against one of 4000 gives 1.1 - 1, printed as +10.0 %.
      std::printf("  CLI peak RSS, largest input against smallest: %+.1f %%\n",
                  (static_cast<double>(medians(high->second).peak_rss_kib) /
                       static_cast<double>(medians(low->second).peak_rss_kib) -
                   1) *
                      100);
    }
  }
}

std::string size_name(const SizeResult& r) {
  return std::to_string(r.meshes) + (r.meshes == 1 ? " first-level mesh" : " first-level meshes");
}

void add_summary_lines(const std::vector<SizeResult>& results) {
  for (const SizeResult& r : results) {
    const std::string size = size_name(r);
    for (const char* name : {"CLI buffered", "plain writer"}) {
      const auto found = r.runs.find(name);
      if (found == r.runs.end()) continue;
      std::vector<double> walls;
      for (const RunMeasure& m : found->second) walls.push_back(m.wall_seconds);
      add_summary(size + ", " + name + ", wall s", median_range(walls));
    }
    for (const Ratio& ratio : kRatios) {
      const auto [value, values] = round_ratios(r, ratio);
      if (!values.empty()) add_summary(size + ", " + ratio.what, median_range(values));
    }
    for (const std::string& name : r.order) {
      // Chosen by the name's text, which must keep the " writers" ending given in bench_size.
      // "plain writer" does not contain it and is named separately.
      if (name.find(" writers") == std::string::npos && name != "plain writer") continue;
      std::vector<double> rates;
      // at() is enough here because the writers take part in every round, so with at least one
      // round they have an entry.
      for (const RunMeasure& m : r.runs.at(name)) {
        rates.push_back(static_cast<double>(r.output_bytes) / m.wall_seconds / 1e9);
      }
      add_summary(size + ", page cache, " + (name == "plain writer" ? "1 writer" : name) + ", GB/s",
                  median_range(rates, "%.2f"));
    }
    const auto floor = r.runs.find("floor");
    if (floor != r.runs.end()) {
      std::vector<double> calls;
      for (const RunMeasure& m : floor->second) calls.push_back(m.wall_seconds / r.write_calls * 1e9);
      add_summary(size + ", one write call as the floor makes them, ns", median_range(calls, "%.0f"));
    }
    std::string rss;
    for (const std::string& name : r.order) {
      const auto found = r.runs.find(name);
      // Runs of several writers are left out, as the figure is that of a single process and would
      // not stand for the whole group.
      if (found == r.runs.end() || name.find(" writers") != std::string::npos) continue;
      char text[96];
      // snprintf cuts at 95 characters, so a very long name shortens its own entry and cannot run
      // past the buffer.
      std::snprintf(text, sizeof text, "%s%s %.2f", rss.empty() ? "" : ", ", name.c_str(),
                    mib(medians(found->second).peak_rss_kib));
      rss += text;
    }
    add_summary(size + ", peak RSS MiB of the largest process", rss);
  }
}

}  // namespace

void run_one_file_bench(const Options& options) {
  std::vector<SizeResult> results;
  for (std::size_t i = 0; i < options.sizes.size(); ++i) {
    if (options.sizes[i] == kNationalSize) continue;  // after the tables of the others
    // i counts the national size too, so the round counts line up with the sizes as they were
    // given: for 1, national, 4 the size 4 takes the third count.
    results.push_back(bench_size(options, options.sizes[i], pairs_for(options, i)));
  }
  // Empty when only the national size was asked for; the tables would then be headings without
  // rows.
  if (!results.empty()) {
    print_tables(results);
    add_summary_lines(results);
  }
  std::fflush(stdout);
  for (std::size_t i = 0; i < options.sizes.size(); ++i) {
    if (options.sizes[i] == kNationalSize) run_national_bench(options, pairs_for(options, i));
  }
}

}  // namespace zubrik::bench
