// Runs one program and measures it: wall time from fork to reaping, and the user time,
// system time and peak resident set size that the kernel accounts to it.
//
//   measured_run [--cpu N] FOLDER INPUT_FILE OUTPUT_FILE PROGRAM [ARGUMENT...]
//
// The program runs in FOLDER with INPUT_FILE on standard input and OUTPUT_FILE as
// standard output and error, pinned to CPU N when one is given (the programs compared
// then share one core's caches and never migrate). One line goes to standard output:
//   wall_seconds user_seconds system_seconds peak_rss_kib exit_status
//
// A launcher of its own, linked statically and tiny, because a child's peak resident
// set size counts what it had between fork and exec: forked from a big bench process,
// even a small program would show the parent's size.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  int cpu = -1;
  if (argc > 2 && std::strcmp(argv[1], "--cpu") == 0) {
    cpu = std::atoi(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: measured_run [--cpu N] FOLDER INPUT_FILE OUTPUT_FILE PROGRAM [ARG...]\n");
    return 2;
  }
  if (cpu >= 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) return 1;  // the child inherits it
  }
  const double start = now();
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    const int in = open(argv[2], O_RDONLY);
    const int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(argv[1]) == 0 && in >= 0 && out >= 0 && dup2(in, 0) == 0 && dup2(out, 1) == 1 &&
        dup2(out, 2) == 2) {
      execv(argv[4], argv + 4);
    }
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 1;
  }
  const double wall = now() - start;
  std::printf("%.6f %.6f %.6f %ld %d\n", wall, seconds(usage.ru_utime), seconds(usage.ru_stime),
              usage.ru_maxrss, status);
  return 0;
}
