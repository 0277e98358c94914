// The plain writer: the limit the command line is measured against. It writes the bytes
// of four finished output files (SOURCE_BASE.mif, .mid, _2.mif, _2.mid) into fresh files
// through write(2) calls of 64 KiB (and the last part), and nothing else; it times those
// calls alone and prints one line:
//   wall_seconds user_seconds system_seconds bytes_written
//
//   plain_writer [--writers N] [--offsets | --copies K] [--mapped] SOURCE_BASE OUTPUT_BASE
//
// Each writer reads its bytes into memory of its own before the clock starts, every page
// touched. With --mapped it maps them from the page cache instead: slower to copy from
// (4 KiB pages), but the memory stays file pages, which the kernel counts in what it lets
// be dirty; an anonymous copy of a 6 GB output lowers that limit for the writer alone.
//
// --writers N: N processes, started together once each has its share in memory; each file
//   is cut into 64 KiB pieces and writer i takes the i-th N-th of them. Each writer writes
//   its pieces into four files of its own, OUTPUT_BASE-i.mif ... (one writer:
//   OUTPUT_BASE.mif ...), or with --offsets at their own offsets into the same four files
//   OUTPUT_BASE.mif ..., created at their final sizes before the clock (pwrite(2)).
// --copies K: K whole copies, OUTPUT_BASE-k.mif ..., copy k by writer k mod N; each copy's
//   files are created, written and closed on the clock: for many small files the file
//   system's part is the creating.
// The wall time is from the first writer's start to the last one's end.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "write_plan.h"

namespace {

constexpr std::size_t kWriteSize = 65536;
constexpr int kFiles = 4;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "plain_writer: %s: %s\n", what.c_str(), std::strerror(errno));
  _exit(1);
}

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

struct Options {
  int writers = 1;
  bool offsets = false;
  bool mapped = false;
  long copies = 0;
  std::string source;
  std::string output;
};

// What a writer reports to the parent once its writes are done.
struct Report {
  double start, end, user, system;
  std::uint64_t bytes;
};

std::string name(const std::string& base, long index, int file) {
  return (index < 0 ? base : base + "-" + std::to_string(index)) + zubrik::bench::kOutputSuffixes[file];
}

void write_all(int fd, const char* bytes, std::size_t size, off_t offset, bool at_offset) {
  while (size > 0) {
    const ssize_t written = at_offset ? ::pwrite(fd, bytes, size, offset) : ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
}

// A source file's pieces [first, last) mapped with every page read in.
struct Share {
  const char* bytes = nullptr;  // the first piece's first byte
  std::uint64_t offset = 0;     // of the first piece in the file
  std::uint64_t size = 0;
};

Share load_share(int fd, std::uint64_t file_size, std::uint64_t first, std::uint64_t last,
                 bool mapped) {
  Share share;
  share.offset = first * kWriteSize;
  const std::uint64_t end = std::min(file_size, last * kWriteSize);
  if (end <= share.offset) return share;
  share.size = end - share.offset;
  const auto offset = static_cast<off_t>(share.offset);
  void* map = mapped ? ::mmap(nullptr, share.size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, offset)
                     : ::mmap(nullptr, share.size, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (map == MAP_FAILED) fail("mapping a source");
  auto* bytes = static_cast<char*>(map);
  for (std::uint64_t done = 0; !mapped && done < share.size;) {
    const ssize_t got = ::pread(fd, bytes + done, share.size - done, offset + static_cast<off_t>(done));
    if (got <= 0) fail("reading a source");
    done += static_cast<std::uint64_t>(got);
  }
  // MAP_POPULATE may leave pages out under pressure; reading one byte a page brings them in.
  volatile char sum = 0;
  for (std::uint64_t i = 0; i < share.size; i += 4096) sum = sum + bytes[i];
  share.bytes = bytes;
  return share;
}

int create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail(path);
  return fd;
}

// One writer: maps its share, says it is ready, waits for the start, writes, reports.
void writer(const Options& options, int index, const int sources[kFiles],
            const std::uint64_t sizes[kFiles], int ready, int start, int report) {
  Share shares[kFiles];
  int outputs[kFiles] = {-1, -1, -1, -1};
  const int n = options.writers;
  for (int f = 0; f < kFiles; ++f) {
    const std::uint64_t pieces = (sizes[f] + kWriteSize - 1) / kWriteSize;
    shares[f] = options.copies > 0
                    ? load_share(sources[f], sizes[f], 0, pieces, options.mapped)
                    : load_share(sources[f], sizes[f], pieces * index / n,
                                 pieces * (index + 1) / n, options.mapped);
    if (options.copies > 0) continue;
    if (options.offsets) {
      outputs[f] = ::open(name(options.output, -1, f).c_str(), O_WRONLY | O_CLOEXEC);
      if (outputs[f] < 0) fail(name(options.output, -1, f));
    } else {
      outputs[f] = create(name(options.output, n == 1 ? -1 : index, f));
    }
  }
  char byte = 'r';
  if (::write(ready, &byte, 1) != 1) fail("ready");
  if (::read(start, &byte, 1) < 0) fail("start");  // the parent closes it: end of file

  Report r{};
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  r.start = now();
  auto write_share = [&](const int fds[kFiles]) {
    for (int f = 0; f < kFiles; ++f) {
      for (std::uint64_t done = 0; done < shares[f].size; done += kWriteSize) {
        const std::size_t part =
            static_cast<std::size_t>(std::min<std::uint64_t>(kWriteSize, shares[f].size - done));
        write_all(fds[f], shares[f].bytes + done, part,
                  static_cast<off_t>(shares[f].offset + done), options.offsets);
        r.bytes += part;
      }
    }
  };
  if (options.copies > 0) {
    for (long copy = index; copy < options.copies; copy += n) {
      int fds[kFiles];
      for (int f = 0; f < kFiles; ++f) fds[f] = create(name(options.output, copy, f));
      write_share(fds);
      for (const int fd : fds) ::close(fd);
    }
  } else {
    write_share(outputs);
  }
  r.end = now();
  ::getrusage(RUSAGE_SELF, &after);
  r.user = seconds(after.ru_utime) - seconds(before.ru_utime);
  r.system = seconds(after.ru_stime) - seconds(before.ru_stime);
  if (::write(report, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) fail("report");
  _exit(0);
}

bool parse(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string option = argv[i];
    if (option == "--offsets") {
      options.offsets = true;
    } else if (option == "--mapped") {
      options.mapped = true;
    } else if (option == "--writers" && i + 1 < argc) {
      options.writers = std::atoi(argv[++i]);
    } else if (option == "--copies" && i + 1 < argc) {
      options.copies = std::atol(argv[++i]);
    } else {
      return false;
    }
  }
  if (argc - i != 2 || options.writers < 1 || options.copies < 0 ||
      (options.offsets && options.copies > 0)) {
    return false;
  }
  options.source = argv[i];
  options.output = argv[i + 1];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: plain_writer [--writers N] [--offsets | --copies K] [--mapped] SOURCE_BASE "
                 "OUTPUT_BASE\n");
    return 2;
  }
  int sources[kFiles];
  std::uint64_t sizes[kFiles];
  for (int f = 0; f < kFiles; ++f) {
    const std::string path = name(options.source, -1, f);
    sources[f] = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (sources[f] < 0 || ::fstat(sources[f], &status) != 0) fail(path);
    sizes[f] = static_cast<std::uint64_t>(status.st_size);
    if (options.offsets) {
      const int fd = create(name(options.output, -1, f));
      if (::ftruncate(fd, status.st_size) != 0) fail("ftruncate");
      ::close(fd);
    }
  }
  int ready[2], start[2], report[2];
  if (::pipe(ready) != 0 || ::pipe(start) != 0 || ::pipe(report) != 0) fail("pipe");
  std::vector<pid_t> children;
  for (int i = 0; i < options.writers; ++i) {
    const pid_t child = ::fork();
    if (child < 0) fail("fork");
    if (child == 0) {
      ::close(start[1]);
      writer(options, i, sources, sizes, ready[1], start[0], report[1]);
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(ready[1]);  // so that a writer that dies is an end of file here
  ::close(report[1]);
  for (int i = 0; i < options.writers; ++i) {
    char byte;
    if (::read(ready[0], &byte, 1) != 1) fail("a writer that never got ready");
  }
  ::close(start[1]);  // all start now
  double first = 0, last = 0, user = 0, system = 0;
  std::uint64_t bytes = 0;
  for (int i = 0; i < options.writers; ++i) {
    Report r{};
    if (::read(report[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) fail("a writer's report");
    first = i == 0 ? r.start : std::min(first, r.start);
    last = std::max(last, r.end);
    user += r.user;
    system += r.system;
    bytes += r.bytes;
  }
  int failed = 0;
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
  }
  std::printf("%.6f %.6f %.6f %llu\n", last - first, user, system,
              static_cast<unsigned long long>(bytes));
  return failed;
}
