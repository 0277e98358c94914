/*
 * Measures what handling many small files costs by timing three commands over the same records:
 * the batch, the plain writer and one large file. An untimed first batch supplies the reference
 * outputs, which later serve both as the plain writer's source and as the bytes each copy must
 * equal. Every timed run then starts from a folder holding inputs only, because outputs are
 * deleted after each measurement. The measurements are kept in round order, so the table and the
 * summary at the end can be computed after the working folder is gone.
 */
#include "small_files_bench.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "write_plan.h"

namespace zubrik::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAllRecords = "all-records";
constexpr const char* kCopyBase = "copy";
constexpr std::size_t kLineCountField = 33;  // bytes 34-41 of the header line, from 0
constexpr std::size_t kLineCountWidth = 8;

// Four digits are a minimum width: index 7 gives "sample-0007" and index 12345 gives
// "sample-12345", so names stay distinct beyond 9999.
std::string file_name(int index) {
  char name[24];
  std::snprintf(name, sizeof name, "sample-%04d", index);
  return name;
}

// The sample's header line and its records, each line with its CR LF.
struct Sample {
  std::string header;
  std::string records;
};

// Splits the sample so that its records can be repeated without repeating the header line or the
// final 0x1A.
Sample read_sample(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t header_end = text.find("\r\n");
  // Reading through stream buffer iterators leaves the stream's flags alone, so this catches a
  // file that failed to open; the shape of the text is checked next.
  if (!in.good() && !in.eof()) throw std::runtime_error(path.string() + " cannot be read");
  if (header_end == std::string::npos || text.empty() || text.back() != 0x1A) {
    throw std::runtime_error(path.string() + " is not a CR LF mesh file ending in 0x1A");
  }
  // The 3 stands for the header's CR LF and the closing 0x1A. With header_end 80 in a 1000-byte
  // file, the records start at byte 82 and run for 917 bytes, up to byte 998.
  return {text.substr(0, header_end + 2), text.substr(header_end + 2, text.size() - header_end - 3)};
}

// One file of `copies` times the sample's records behind a header that says so.
void write_all_records(const Sample& sample, int copies, long records, const fs::path& path) {
  std::string header = sample.header;
  char count[24];
  // 100 records copied 1000 times give 100001, padded to "  100001". The count must fit in eight
  // characters, or the replacement lengthens the header and shifts what follows the field.
  std::snprintf(count, sizeof count, "%8ld", records * copies + 1);
  header.replace(kLineCountField, kLineCountWidth, count);
  std::ofstream out(path, std::ios::binary);
  out << header;
  for (int i = 0; i < copies; ++i) out << sample.records;
  out << '\x1A';
  if (!out) throw std::runtime_error(path.string() + " cannot be written");
}

// Every file in `folder` but the inputs.
void remove_outputs(const fs::path& folder) {
  // Paths are gathered before anything is deleted, since whether a directory iterator notices
  // changes made during the walk is unspecified. The sync afterwards keeps pending writes from
  // spilling into the next timed run.
  std::vector<fs::path> outputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") outputs.push_back(entry.path());
  }
  for (const fs::path& path : outputs) fs::remove(path);
  ::sync();
}

struct Range {
  double median, low, high;
};

// Needs at least one run: the smallest and largest elements are dereferenced without a check for
// an empty list.
Range wall_range(const std::vector<RunMeasure>& runs) {
  std::vector<double> walls;
  for (const RunMeasure& m : runs) walls.push_back(m.wall_seconds);
  return {median(walls), *std::min_element(walls.begin(), walls.end()),
          *std::max_element(walls.begin(), walls.end())};
}

}  // namespace

void run_small_files_bench(const Options& options) {
  const fs::path launcher = options.tools / "measured_run";
  const fs::path folder = options.work / "small-files";
  const fs::path files = folder / "files";
  const fs::path reference = folder / "reference";
  // Leftovers of an interrupted run must go first: copy_file refuses an existing target, and the
  // plain writer creates its outputs with O_EXCL.
  fs::remove_all(folder);
  fs::create_directories(files);
  fs::create_directories(reference);
  const int count = options.small_files;
  const std::vector<int> jobs = jobs_values(options);
  std::printf("\nsmall files: %d copies of %s, jobs", count, options.sample.filename().c_str());
  for (const int j : jobs) std::printf(" %d", j);
  std::printf("; %d round(s)\n", options.batch_rounds);
  std::fflush(stdout);

  const Sample sample = read_sample(options.sample);
  const long records = std::count(sample.records.begin(), sample.records.end(), '\n');
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    names.push_back(file_name(i) + ".txt");
    fs::copy_file(options.sample, files / names.back());
  }
  // Kept out of `names`, so the batches never convert it; its .txt extension protects it from
  // remove_outputs.
  write_all_records(sample, count, records, files / (std::string(kAllRecords) + ".txt"));
  auto batch = [&](int job_count) {
    std::vector<std::string> arguments = {options.program.string(), "--jobs",
                                          std::to_string(job_count), "--quiet"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    return arguments;
  };
  const std::vector<std::string> all_records = {options.program.string(), "--jobs", "1",
                                                "--quiet", std::string(kAllRecords) + ".txt"};

  // A first batch: the first copy's outputs are the plain writer's source, and every
  // other copy's are checked against them.
  measure(launcher, batch(options.cpus), files, "/dev/null", folder / "batch.log");
  std::uint64_t bytes = 0;
  for (const char* suffix : kOutputSuffixes) {
    // Moved out of `files`, the reference survives each cleanup. This also leaves copy 0 without
    // outputs there, which is why the first check starts at copy 1.
    fs::rename(files / (file_name(0) + suffix), reference / (std::string(kCopyBase) + suffix));
    bytes += fs::file_size(reference / (std::string(kCopyBase) + suffix));
  }
  auto check_copies = [&](int from) {
    for (int i = from; i < count; ++i) {
      const std::string check = compare_outputs(files, file_name(i), reference, kCopyBase);
      if (!check.empty()) throw std::runtime_error("small files: " + check);
    }
  };
  check_copies(1);
  std::printf("  check: every copy's outputs are the same bytes\n");
  remove_outputs(files);
  // Until here `bytes` covers the four outputs of one copy; all copies are identical, so
  // multiplying gives the batch's total.
  bytes *= static_cast<std::uint64_t>(count);
  std::printf("  %ld records a file, %llu output bytes in all\n", records,
              static_cast<unsigned long long>(bytes));
  std::fflush(stdout);

  // Entry i of each list belongs to round i + 1, provided the jobs values are distinct; the
  // per-round ratios and differences below rely on this pairing.
  std::map<int, std::vector<RunMeasure>> converted, written;
  std::vector<RunMeasure> one_file;
  for (int round = 1; round <= options.batch_rounds; ++round) {
    for (const int j : jobs) {
      converted[j].push_back(measure(launcher, batch(j), files, "/dev/null", folder / "batch.log"));
      print_run("batch, jobs " + std::to_string(j), round, converted[j].back());
      // Runs once for each jobs value, after the clock has stopped and before the outputs are
      // deleted.
      if (round == 1) check_copies(0);
      remove_outputs(files);
      const RunMeasure m = measure(launcher,
                                   {(options.tools / "plain_writer").string(), "--writers",
                                    std::to_string(j), "--copies", std::to_string(count),
                                    (reference / kCopyBase).string(), kCopyBase},
                                   files, "/dev/null", folder / "writer.log");
      // The plain writer loads its source before starting its own clock, so the launcher's wall
      // time would include work that is not writing.
      written[j].push_back(self_timed(m, folder / "writer.log"));
      print_run("plain writer, " + std::to_string(j), round, written[j].back());
      remove_outputs(files);
    }
    one_file.push_back(measure(launcher, all_records, files, "/dev/null", folder / "batch.log"));
    print_run("one file, jobs 1", round, one_file.back());
    remove_outputs(files);
  }
  // The figures are already in memory. A run that throws earlier leaves the folder and its logs in
  // place until the next run clears them.
  fs::remove_all(folder);

  const Range one = wall_range(one_file);
  // The base of the speedup column: if the first jobs value takes 8 s and another takes 2 s, that
  // row shows 4.00.
  const double first = wall_range(converted[jobs.front()]).median;
  std::printf("\nsmall files: %d files, %.2f GB of output; medians (range) of %d round(s)\n\n",
              count, bytes / 1e9, options.batch_rounds);
  std::printf(
      "| jobs | batch wall s | speedup | files/s | user s | sys s | peak RSS MiB | plain writer s "
      "| plain writer GB/s | batch / plain writer |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const int j : jobs) {
    const Range b = wall_range(converted[j]);
    const Range w = wall_range(written[j]);
    const RunMeasure m = medians(converted[j]);
    std::printf(
        "| %d | %.3f (%.3f-%.3f) | %.2f | %.0f | %.2f | %.2f | %.2f | %.3f (%.3f-%.3f) | %.2f | "
        "%.2f |\n",
        j, b.median, b.low, b.high, first / b.median, count / b.median, m.user_seconds,
        m.system_seconds, mib(m.peak_rss_kib), w.median, w.low, w.high, bytes / w.median / 1e9,
        b.median / w.median);
  }
  // With a 3 s batch, a 1 s single file and 1000 files, the cost is 2.00 ms a file. The single
  // file runs at jobs 1, so the difference isolates the per-file cost only when the first jobs
  // value is 1 too.
  std::printf(
      "\n  one file of all %ld records, jobs 1: %.3f s (%.3f-%.3f)\n"
      "  each file's cost besides its records at jobs %d: %.2f ms ((batch - one file) / %d)\n"
      "  plain writer: N processes creating, writing (64 KiB writes) and closing the %d x 4 "
      "files\n",
      records * count, one.median, one.low, one.high, jobs.front(),
      (first - one.median) / count * 1e3, count, count);
  const std::string files_text = std::to_string(count) + " files";
  for (const int j : jobs) {
    std::vector<double> walls, ratios;
    for (std::size_t i = 0; i < converted[j].size(); ++i) {
      walls.push_back(converted[j][i].wall_seconds);
      // Divides within each round, unlike the table, which divides medians. Batches of 2, 4 and 3
      // s against writers of 1, 1 and 3 s give ratios 2, 4 and 1, with median 2, where the table
      // shows 3.00.
      ratios.push_back(converted[j][i].wall_seconds / written[j][i].wall_seconds);
    }
    const std::string at = files_text + " at --jobs " + std::to_string(j);
    add_summary(at + ", wall s", median_range(walls));
    add_summary(at + " / plain writer of their files at " + std::to_string(j),
                median_range(ratios, "%.2f"));
    if (j == jobs.back()) {
      char text[64];
      std::snprintf(text, sizeof text, "%.0f", count / median(walls));
      add_summary(at + ", files/s", text);
    }
  }
  {
    // Per round: its batch at the first --jobs value against its one file of all records.
    std::vector<double> overhead;
    for (std::size_t i = 0; i < one_file.size(); ++i) {
      // Subtracting within a round lets slow drift of the machine largely cancel out; the factor
      // 1e3 turns seconds into milliseconds.
      overhead.push_back((converted[jobs.front()][i].wall_seconds - one_file[i].wall_seconds) /
                         count * 1e3);
    }
    add_summary(files_text + ", each file's cost besides its records at --jobs " +
                    std::to_string(jobs.front()) + ", ms",
                median_range(overhead, "%.2f"));
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", mib(medians(converted[jobs.back()]).peak_rss_kib));
    add_summary(files_text + " at --jobs " + std::to_string(jobs.back()) +
                    ", peak RSS MiB of the largest process",
                text);
  }
  std::fflush(stdout);
}

}  // namespace zubrik::bench
