/*
 * Runs a program through a launcher process and turns the line that the launcher reports on a pipe
 * into a RunMeasure. The CPU to pin to is shared state, set once and applied to every later run
 * until it is changed.
 */
#include "measure.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace zubrik::bench {
namespace {

int pinned_cpu = -1;

}  // namespace

void pin_measured_runs(int cpu) { pinned_cpu = cpu; }

RunMeasure measure(const std::filesystem::path& launcher, const std::vector<std::string>& arguments,
                   const std::filesystem::path& folder, const std::filesystem::path& input_file,
                   const std::filesystem::path& output_file) {
  std::vector<std::string> words = {launcher.string()};
  // The option and its value go ahead of the three positional paths. A negative CPU leaves them
  // out.
  if (pinned_cpu >= 0) words.insert(words.end(), {"--cpu", std::to_string(pinned_cpu)});
  words.insert(words.end(), {folder.string(), input_file.string(), output_file.string()});
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must not be changed or resized from here
  // until the exec.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int report[2];
  if (::pipe(report) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(report[1], STDOUT_FILENO);
    ::close(report[0]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(report[1]);
  std::string line;
  char buffer[256];
  // Reads until end of file, which comes only because the parent has closed its own write end.
  // Waiting for the child first could hang if the report filled the pipe.
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) line.append(buffer, got);
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);

  RunMeasure m;
  int program_status = -1;
  // Checks the launcher itself: a failed exec shows as status 127, and a report without all five
  // numbers counts as a failure too. The program's own status is the fifth number and is checked
  // next.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(line.c_str(), "%lf %lf %lf %ld %d", &m.wall_seconds, &m.user_seconds,
                  &m.system_seconds, &m.peak_rss_kib, &program_status) != 5) {
    throw std::runtime_error("the launcher failed for " + arguments[0]);
  }
  if (program_status != 0) {
    throw std::runtime_error(arguments[0] + " ended with status " + std::to_string(program_status) +
                             " (see " + output_file.string() + ")");
  }
  return m;
}

// Sorts its own copy. An even count averages the middle two, so 4, 1, 3, 2 give 2.5, and an empty
// list gives 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace zubrik::bench
