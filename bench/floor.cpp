// The write-call floor: what the console's one-write-per-print-item rule costs by
// itself. Replays a write plan (write_plan.h) into four fresh files in the current
// folder, one write(2) per entry of the entry's size, in the plan's order, and does
// nothing else: no formatting, no input but the plan, read in 32 KB blocks as the
// converter reads its mesh file.
//
// With --buffer BYTES, the buffered replay: each entry's bytes are copied into a buffer
// of that size per file, and a file's buffer is written whenever it is full and at the
// end, so the same bytes reach the files in the fewest write calls that buffer allows.
// That is the limit for an output written through such a buffer.
//
//   floor [--buffer BYTES] PLAN_FILE BASE_NAME   (creates BASE_NAME.mif, .mid, _2.mif, _2.mid)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// One output file: written at once (no buffer), or through a buffer of its own.
class Output {
 public:
  Output(int fd, std::size_t buffer_size)
      : fd_(fd), size_(buffer_size), buffer_(buffer_size > 0 ? new char[buffer_size] : nullptr) {}

  void put(const char* bytes, std::size_t size) {
    if (size_ == 0) {
      write_all(fd_, bytes, size);
      return;
    }
    while (size > 0) {
      const std::size_t room = size_ - used_;
      const std::size_t part = size < room ? size : room;
      std::memcpy(buffer_.get() + used_, bytes, part);
      used_ += part;
      bytes += part;
      size -= part;
      if (used_ == size_) flush();
    }
  }

  void flush() {
    if (used_ > 0) write_all(fd_, buffer_.get(), used_);
    used_ = 0;
  }

  int fd() const { return fd_; }

 private:
  int fd_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::size_t buffer_size = 0;
  if (argc == 5 && std::strcmp(argv[1], "--buffer") == 0) {
    buffer_size = std::strtoul(argv[2], nullptr, 10);
    argc -= 2;
    argv += 2;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor [--buffer BYTES] PLAN_FILE BASE_NAME\n");
    return 2;
  }
  const int plan = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (plan < 0) fail(argv[1]);
  std::unique_ptr<Output> files[4];
  for (int i = 0; i < 4; ++i) {
    const std::string name = std::string(argv[2]) + zubrik::bench::kOutputSuffixes[i];
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) fail(name);
    files[i] = std::make_unique<Output>(fd, buffer_size);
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
      files[zubrik::bench::entry_file(entry)]->put(blanks, zubrik::bench::entry_size(entry));
    }
    offset += static_cast<std::uint64_t>(got);
  }
  for (const std::unique_ptr<Output>& file : files) {
    file->flush();
    ::close(file->fd());
  }
  return 0;
}
