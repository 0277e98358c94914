/*
 * Supplies the steps that the bench's parts repeat around each measured run: finding a tool,
 * clearing outputs, comparing them byte by byte, and reducing and printing measurements. Most
 * functions keep no state. The exception is the summary, one list for the whole process that
 * add_summary fills while the parts run and print_summary writes out at the end.
 */
#include "bench_common.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "write_plan.h"

namespace zubrik::bench {

namespace fs = std::filesystem;

// Matches the whole name, so an entry in the list that names no part selects nothing and raises no
// error.
bool wants_part(const Options& options, const std::string& part) {
  return std::find(options.parts.begin(), options.parts.end(), part) != options.parts.end();
}

std::optional<fs::path> on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  // Without a PATH there are no folders to try, and the result is empty.
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / name;
    // The first match in PATH order wins, as in a shell.
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::string first_line_of(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char line[256];
    // Takes at most 255 characters of the line. The text stays empty when the command prints
    // nothing or cannot be started.
    if (std::fgets(line, sizeof line, pipe) != nullptr) text = line;
    ::pclose(pipe);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

void remove_outputs(const fs::path& folder, const std::string& base_name) {
  for (const char* suffix : kOutputSuffixes) fs::remove(folder / (base_name + suffix));
  ::sync();
}

std::string compare_outputs(const fs::path& a, const fs::path& b, const std::string& base_name) {
  return compare_outputs(a, base_name, b, base_name);
}

std::vector<int> jobs_values(const Options& options) {
  std::vector<int> values = options.jobs;
  if (values.empty()) {
    values = {1, 2, 4, 8};
    // Added only above 8, which keeps the list ascending and free of repeats. On a machine with 4
    // CPUs the 8 is still tried.
    if (options.cpus > 8) values.push_back(options.cpus);
  }
  return values;
}

std::vector<int> page_cache_writers(const Options& options) {
  std::vector<int> counts = {4, 8, options.cpus};
  std::sort(counts.begin(), counts.end());
  // std::unique drops only neighbouring repeats, hence the sort before it: 8 CPUs give 4 and 8, 6
  // CPUs give 4, 6 and 8.
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  return counts;
}

std::string compare_outputs(const fs::path& a, const std::string& a_base, const fs::path& b,
                            const std::string& b_base) {
  constexpr std::size_t kBlock = 1 << 20;
  std::unique_ptr<char[]> left(new char[kBlock]), right(new char[kBlock]);
  for (const char* suffix : kOutputSuffixes) {
    const std::string name = a_base + suffix;
    std::ifstream x(a / name, std::ios::binary), y(b / (b_base + suffix), std::ios::binary);
    if (!x || !y) return name + " is missing";
    for (std::uint64_t offset = 0;;) {
      x.read(left.get(), kBlock);
      y.read(right.get(), kBlock);
      // Must come before the comparison, which bounds only the left block and relies on the right
      // one holding as many bytes.
      if (x.gcount() != y.gcount()) return name + " differs in length";
      const auto got = static_cast<std::size_t>(x.gcount());
      const auto [l, r] = std::mismatch(left.get(), left.get() + got, right.get());
      if (l != left.get() + got) {
        // Counted from 0 over the whole file: index 5 in the second block is byte 1048576 + 5 =
        // 1048581.
        return name + " differs at byte " + std::to_string(offset + (l - left.get()));
      }
      offset += got;
      // A short block is the last. A file of exactly 1 MiB takes one more round, which reads 0
      // bytes on both sides and ends here.
      if (got < kBlock) break;
    }
  }
  return "";
}

// Takes each figure's median on its own, so the result need not be any one run: walls 1, 2, 3 with
// user times 9, 5, 7 give 2 and 7, from different runs.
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

double mib(long kib) { return kib / 1024.0; }

void print_run(const std::string& what, int index, const RunMeasure& m) {
  // The label column is 18 wide, just enough for "unbuffered, jobs 1"; a longer label is not cut
  // but shifts the rest.
  std::printf("  %-18s %d: wall %8.3f s  user %7.3f s  sys %7.3f s  peak RSS %7.2f MiB\n",
              what.c_str(), index, m.wall_seconds, m.user_seconds, m.system_seconds,
              mib(m.peak_rss_kib));
  std::fflush(stdout);
}

RunMeasure self_timed(const RunMeasure& measured, const fs::path& log) {
  RunMeasure m = measured;
  std::ifstream in(log);
  // Expects wall, user and system in this order at the start of the log, and throws if any of the
  // three cannot be read.
  if (!(in >> m.wall_seconds >> m.user_seconds >> m.system_seconds)) {
    throw std::runtime_error("no times in " + log.string());
  }
  return m;
}

namespace {

struct SummaryLine {
  std::string figure;
  std::string value;
};

std::vector<SummaryLine>& summary() {
  // Created at the first call and kept until the program ends, so lines from every part land in
  // the same list. Nothing locks it.
  static std::vector<SummaryLine> lines;
  return lines;
}

// `format` must hold exactly one conversion for a double; text beyond 63 characters is cut.
std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

void add_summary(const std::string& figure, const std::string& value) {
  summary().push_back({figure, value});
}

void print_summary() {
  if (summary().empty()) return;
  std::printf("\nsummary: medians (range over the rounds)\n\n| figure | value |\n|---|---:|\n");
  for (const SummaryLine& line : summary()) {
    std::printf("| %s | %s |\n", line.figure.c_str(), line.value.c_str());
  }
  std::fflush(stdout);
}

// The values 2, 1, 4 with "%.0f" give "2 (1-4)". A single value has no range, and an empty list
// gives a dash.
std::string median_range(const std::vector<double>& values, const char* format) {
  if (values.empty()) return "-";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::string text = formatted(format, median(values));
  if (values.size() > 1) text += " (" + formatted(format, *low) + "-" + formatted(format, *high) + ")";
  return text;
}

std::uint64_t free_bytes(const fs::path& folder) { return fs::space(folder).available; }

}  // namespace zubrik::bench
