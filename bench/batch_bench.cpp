/*
 * Times one command line converting a set of generated files at several --jobs values and prints
 * tables of speedups and throughput. A first buffered run supplies both the reference outputs and
 * the write plans that the replays later follow. Each round then goes through the jobs values,
 * running the buffered batch, in the first rounds the unbuffered one, the replay and the memory
 * copy one after another. The batches and replays use the same folder and base names, so outputs
 * are removed and flushed between runs. The measurements gather in a map keyed by jobs value, from
 * which the tables take medians once the work folder is gone.
 */
#include "batch_bench.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include "write_plan.h"

namespace zubrik::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kItemCount = 15;
// Goes into the printed heading alone: the generator is asked for one mesh, not for a record
// count, so this has to agree with what it writes.
constexpr int kRecordsPerFile = 6400;
constexpr int kCopyRounds = 32;  // 64 MiB blocks per copying process: 2 GiB
// The 64.0 makes the whole product floating point. In int arithmetic 32 x 64 x 1024 x 1024 =
// 2147483648 would be one more than a 32-bit int holds.
constexpr double kCopyBytes = kCopyRounds * 64.0 * 1024 * 1024;

// Index 3 gives "mesh-03". Inputs, plans and outputs all take their names from this, so the index
// alone links them.
std::string base_name(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "mesh-%02d", index);
  return name;
}

// What one --jobs value gave, per kind of run, per round.
struct JobsResult {
  // One entry per run, in round order. The unbuffered list may be shorter than the others, or
  // empty, since those runs stop after --unbuffered-rounds.
  std::vector<RunMeasure> buffered, unbuffered, replay, copy;
  std::vector<double> buffered_others, unbuffered_others;  // others' busy CPUs meanwhile
};

// The machine's busy CPU time since boot, all CPUs, in seconds (/proc/stat: user, nice,
// system, irq, softirq and steal; idle and iowait left out).
double busy_cpu_seconds() {
  std::ifstream stat("/proc/stat");
  std::string cpu;
  double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
  // The first line of /proc/stat holds the totals of all CPUs behind the label "cpu", which has to
  // be read off before the numbers.
  stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
  // The counters are in clock ticks: at 100 ticks a second, 250 ticks are 2.5 s.
  return (user + nice + system + irq + softirq + steal) /
         static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A measured run, and how many CPUs the rest of the machine kept busy meanwhile: the
// machine's busy CPU time over the run less the run's own, per second of its wall time.
RunMeasure measure_beside_others(const fs::path& launcher,
                                 const std::vector<std::string>& arguments, const fs::path& folder,
                                 const fs::path& log, std::vector<double>& others) {
  const double before = busy_cpu_seconds();
  const RunMeasure m = measure(launcher, arguments, folder, "/dev/null", log);
  const double busy = busy_cpu_seconds() - before;
  // With 40 s of busy time in a run of 4 s that itself used 30 s user and 2 s system, the others
  // kept (40 - 32) / 4 = 2.0 CPUs busy.
  others.push_back((busy - m.user_seconds - m.system_seconds) / m.wall_seconds);
  return m;
}

// Flushes once after all the files, where calling remove_outputs for each would flush every time.
// A missing output is no error to fs::remove, so a partial set can be cleared too.
void remove_batch_outputs(const fs::path& folder, int files) {
  for (int i = 0; i < files; ++i) {
    for (const char* suffix : kOutputSuffixes) fs::remove(folder / (base_name(i) + suffix));
  }
  ::sync();
}

double wall(const std::vector<RunMeasure>& runs) { return medians(runs).wall_seconds; }

}  // namespace

void run_batch_bench(const Options& options) {
  const fs::path launcher = options.tools / "measured_run";
  const fs::path folder = options.work / "batch";
  const fs::path files_folder = folder / "files";
  const fs::path reference = folder / "buffered-outputs";
  // Leftovers of an earlier run would otherwise mix with this run's outputs and plans.
  fs::remove_all(folder);
  fs::create_directories(files_folder);
  fs::create_directories(reference);
  const int files = options.batch_files;
  const std::vector<int> jobs = jobs_values(options);
  std::printf("\nbatch: %d files of one first-level mesh each (%d records), jobs", files,
              kRecordsPerFile);
  for (const int j : jobs) std::printf(" %d", j);
  std::printf("; %d round(s) buffered, %d unbuffered\n", options.batch_rounds,
              options.unbuffered_rounds);
  std::fflush(stdout);

  std::vector<std::string> names;
  for (int i = 0; i < files; ++i) {
    names.push_back(base_name(i) + ".txt");
    // Run through the launcher just to have it done; the measurement is dropped. Each file gets
    // its own --from value.
    measure(launcher,
            {(options.tools / "mesh_file_generator").string(), "--from", std::to_string(i), "1",
             (files_folder / names.back()).string()},
            folder, "/dev/null");
  }
  // The names carry no folder, so a batch has to be started in files_folder to find its inputs.
  auto batch = [&](int job_count, bool buffered) {
    std::vector<std::string> arguments = {options.program.string(), "--jobs",
                                          std::to_string(job_count)};
    if (!buffered) arguments.push_back("--unbuffered");
    arguments.insert(arguments.end(), names.begin(), names.end());
    return arguments;
  };

  // One buffered run for the reference outputs and the files' write plans.
  measure(launcher, batch(options.cpus, true), files_folder, "/dev/null", folder / "batch.log");
  std::uint64_t output_bytes = 0;
  long write_calls = 0;
  {
    // The enclosing braces close the list, and so flush it, before any replay reads it.
    std::ofstream list(folder / "replay-list");
    for (int i = 0; i < files; ++i) {
      // Has to come before the renames below, as the plan is derived from the outputs still in
      // files_folder.
      const WritePlan plan = derive_write_plan(files_folder, base_name(i), kItemCount);
      const fs::path plan_file = folder / (base_name(i) + ".plan");
      save_write_plan(plan, plan_file);
      for (const std::uint64_t bytes : plan.bytes) output_bytes += bytes;
      write_calls += static_cast<long>(plan.entries.size());
      // Two words a line, the plan and the base name to write under: xargs splits at blanks and
      // hands each replay process two words.
      list << plan_file.string() << ' ' << base_name(i) << '\n';
      for (const char* suffix : kOutputSuffixes) {
        // Moving the outputs away keeps them for the later comparison and leaves files_folder with
        // the inputs alone for the first round.
        fs::rename(files_folder / (base_name(i) + suffix), reference / (base_name(i) + suffix));
      }
    }
  }
  std::printf("  %llu output bytes, %ld write calls unbuffered, in all\n",
              static_cast<unsigned long long>(output_bytes), write_calls);
  const std::optional<fs::path> xargs = on_path("xargs");
  if (!xargs) throw std::runtime_error("the batch bench needs xargs");
  // Runs `command` once per `words_per_run` words of the list on standard input, up to
  // `job_count` at once.
  auto fan_out = [&](int job_count, int words_per_run, const std::vector<std::string>& command) {
    // For 16 files the replay list has 32 words, so -n 2 starts 16 processes in all, at most
    // `job_count` of them at a time.
    std::vector<std::string> arguments = {xargs->string(), "-P", std::to_string(job_count), "-n",
                                          std::to_string(words_per_run)};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
  };
  // xargs appends the words from the list after these arguments, so the plan and the base name
  // come last.
  const std::vector<std::string> replay = {(options.tools / "floor").string(), "--buffer", "65536"};
  const std::vector<std::string> copy = {(options.tools / "copy_bandwidth").string()};

  std::map<int, JobsResult> results;
  bool unbuffered_checked = false;
  for (int round = 1; round <= options.batch_rounds; ++round) {
    // Going through all jobs values within each round spreads a slow change in the machine's load
    // over them, instead of putting it on one value.
    for (const int j : jobs) {
      // The first use of a value creates its entry. A value listed twice in --jobs shares one
      // entry, which then collects twice as many runs.
      JobsResult& r = results[j];
      r.buffered.push_back(measure_beside_others(launcher, batch(j, true), files_folder,
                                                 folder / "batch.log", r.buffered_others));
      print_run("buffered, jobs " + std::to_string(j), round, r.buffered.back());
      std::printf("    others' busy CPUs meanwhile: %.1f\n", r.buffered_others.back());
      remove_batch_outputs(files_folder, files);
      // Rounds count from 1, so a setting of 1 means the first round alone and 0 means no
      // unbuffered runs at all.
      if (round <= options.unbuffered_rounds) {
        r.unbuffered.push_back(measure_beside_others(launcher, batch(j, false), files_folder,
                                                     folder / "batch.log", r.unbuffered_others));
        print_run("unbuffered, jobs " + std::to_string(j), round, r.unbuffered.back());
        std::printf("    others' busy CPUs meanwhile: %.1f\n", r.unbuffered_others.back());
        // Compared once, after the first unbuffered batch, and before the removal below takes its
        // outputs away. A difference ends the bench.
        if (!unbuffered_checked) {
          for (int i = 0; i < files; ++i) {
            const std::string check = compare_outputs(files_folder, reference, base_name(i));
            if (!check.empty()) throw std::runtime_error("unbuffered batch: " + check);
          }
          std::printf("  check: the unbuffered batch wrote the buffered batch's bytes\n");
          unbuffered_checked = true;
        }
        remove_batch_outputs(files_folder, files);
      }
      r.replay.push_back(
          measure(launcher, fan_out(j, 2, replay), files_folder, folder / "replay-list"));
      print_run("replay, " + std::to_string(j) + " at once", round, r.replay.back());
      remove_batch_outputs(files_folder, files);
      {
        // One line per process: at 4 jobs the list is four lines of 32, and xargs starts four
        // copies at once. The braces close the file before it is read.
        std::ofstream list(folder / "copy-list");
        for (int i = 0; i < j; ++i) list << kCopyRounds << '\n';
      }
      r.copy.push_back(measure(launcher, fan_out(j, 1, copy), folder, folder / "copy-list"));
      print_run("memory copy, " + std::to_string(j), round, r.copy.back());
    }
  }
  fs::remove_all(folder);  // the inputs, their write plans and the reference outputs

  // The baseline is the first jobs value as listed, not the smallest: with --jobs 4,8 the speedups
  // are against 4.
  const double one_buffered = wall(results[jobs.front()].buffered);
  // 0 stands for no unbuffered runs and is tested again before the summary divides by it.
  const double one_unbuffered =
      results[jobs.front()].unbuffered.empty() ? 0 : wall(results[jobs.front()].unbuffered);
  const double one_replay = wall(results[jobs.front()].replay);
  const double gb = 1e9;
  std::printf("\nbatch: %d files, %.0f MB of output in all; medians; speedup against jobs %d\n\n",
              files, output_bytes / 1e6, jobs.front());
  // Each row below is printed in two pieces, the unbuffered cells first, so a new column must be
  // added here, in the separator line and in the matching piece.
  std::printf(
      "| jobs | unbuffered wall s | speedup | 0.75 x min(jobs, CPUs, files) | others' CPUs | buffered wall s | speedup | "
      "user s | sys s | others' CPUs | output GB/s | peak RSS MiB | replay wall s | replay GB/s "
      "| memory copy GB/s |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const int j : jobs) {
    const JobsResult& r = results[j];
    const RunMeasure b = medians(r.buffered);
    // With 8 jobs, 4 CPUs and 16 files this is 0.75 x 4 = 3.00.
    const double three_quarters = 0.75 * std::min({j, options.cpus, files});
    if (r.unbuffered.empty()) {
      // Dashes fill the unbuffered cells so that the rest of the row stays under its headings.
      std::printf("| %d | - | - | %.2f | - |", j, three_quarters);
    } else {
      const double u = wall(r.unbuffered);
      std::printf("| %d | %.2f | %.2f | %.2f | %.1f |", j, u, one_unbuffered / u, three_quarters,
                  median(r.unbuffered_others));
    }
    const double replay_wall = wall(r.replay);
    // The copy rate counts all processes together: 4 of them copying 2147483648 bytes each in 2 s
    // give 4.29 GB/s.
    std::printf(" %.3f | %.2f | %.2f | %.2f | %.1f | %.2f | %.2f | %.3f | %.2f | %.1f |\n",
                b.wall_seconds, one_buffered / b.wall_seconds, b.user_seconds, b.system_seconds,
                median(r.buffered_others), output_bytes / b.wall_seconds / gb, mib(b.peak_rss_kib),
                replay_wall, output_bytes / replay_wall / gb, j * kCopyBytes / wall(r.copy) / gb);
  }
  for (const int j : jobs) {
    // The baseline against itself would just give 1.
    if (j == jobs.front()) continue;
    const JobsResult& r = results[j];
    char text[96];
    if (r.unbuffered.empty() || one_unbuffered == 0) {
      std::snprintf(text, sizeof text, "%.2f buffered", one_buffered / wall(r.buffered));
    } else {
      std::snprintf(text, sizeof text, "%.2f buffered, %.2f unbuffered",
                    one_buffered / wall(r.buffered), one_unbuffered / wall(r.unbuffered));
    }
    add_summary(std::to_string(files) + " generated files at --jobs " + std::to_string(j) +
                    ", speedup against --jobs " + std::to_string(jobs.front()),
                text);
  }
  std::printf("\n  files of equal work in waves of N at once: speedup at most");
  for (const int j : jobs) {
    // Rounds up: 16 files at 6 jobs take (16 + 5) / 6 = 3 waves, so the speedup is at most 16 / 3
    // = 5.33; at 8 jobs, 2 waves give 8.00.
    const int waves = (files + j - 1) / j;
    std::printf(" %d: %.2f", j, static_cast<double>(files) / waves);
  }
  std::printf("\n  replay speedup against 1 at once:");
  for (const int j : jobs) std::printf(" %d: %.2f", j, one_replay / wall(results[j].replay));
  std::printf(
      "\n  others' CPUs: the machine's busy CPU time during the run less the run's own, per "
      "second (/proc/stat)");
  std::printf("\n  memory copy: each process copies %d blocks of 64 MiB; GB/s of bytes copied\n",
              kCopyRounds);
  std::fflush(stdout);
}

}  // namespace zubrik::bench
