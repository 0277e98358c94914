// The write-call floor: what the converter's one-write-per-print-item rule costs by
// itself. Replays a write plan (write_plan.h) into four fresh files in the current
// folder, one write(2) per entry of the entry's size, in the plan's order, and does
// nothing else: no formatting, no input but the plan, read in 32 KB blocks as the
// converter reads its mesh file.
//
//   floor PLAN_FILE BASE_NAME      (creates BASE_NAME.mif, .mid, _2.mif, _2.mid)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "write_plan.h"

namespace {

constexpr std::size_t kReadBlock = 32768;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "floor: %s: %s\n", what.c_str(), std::strerror(errno));
  _exit(1);
}

void write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor PLAN_FILE BASE_NAME\n");
    return 2;
  }
  const int plan = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (plan < 0) fail(argv[1]);
  int files[4];
  for (int i = 0; i < 4; ++i) {
    const std::string name = std::string(argv[2]) + zubrik::bench::kOutputSuffixes[i];
    files[i] = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (files[i] < 0) fail(name);
  }

  // The bytes written do not matter to the cost of a write; blanks will do.
  static char blanks[zubrik::bench::kSizeMask + 1];
  std::memset(blanks, ' ', sizeof blanks);
  static unsigned char block[kReadBlock];
  std::uint64_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(plan, block, kReadBlock, static_cast<off_t>(offset));
    if (got < 0) fail("reading the plan");
    if (got == 0) break;
    for (ssize_t i = 0; i + 1 < got; i += 2) {
      const auto entry = static_cast<std::uint16_t>(block[i] | block[i + 1] << 8);
      write_all(files[zubrik::bench::entry_file(entry)], blanks, zubrik::bench::entry_size(entry));
    }
    offset += static_cast<std::uint64_t>(got);
  }
  for (const int file : files) ::close(file);
  return 0;
}
