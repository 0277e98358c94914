// One measured run of a program, through the static launcher measured_run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zubrik::bench {

struct RunMeasure {
  double wall_seconds = 0;
  double user_seconds = 0;
  double system_seconds = 0;
  long peak_rss_kib = 0;
};

// The CPU every measured program is pinned to; none (-1) leaves them to the scheduler.
void pin_measured_runs(int cpu);

// Runs `arguments` (arguments[0] a path) in `folder`, with `input_file` on standard
// input and standard output and error into `output_file`. Throws std::runtime_error
// when the launcher or the program fails.
RunMeasure measure(const std::filesystem::path& launcher, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, const std::filesystem::path& input_file,
                   const std::filesystem::path& output_file = "/dev/null");

double median(std::vector<double> values);

}  // namespace zubrik::bench
