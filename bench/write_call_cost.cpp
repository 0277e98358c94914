// The cost of one write call on this machine: COUNT writes of one byte each into a fresh
// file in the current folder, and nothing else. The bench times it and divides by COUNT.
//
//   write_call_cost COUNT FILE
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_call_cost COUNT FILE\n");
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::fprintf(stderr, "write_call_cost: %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  const char byte = ' ';
  for (long i = 0; i < count; ++i) {
    if (::write(fd, &byte, 1) != 1 && errno != EINTR) {
      std::fprintf(stderr, "write_call_cost: write: %s\n", std::strerror(errno));
      return 1;
    }
  }
  return ::close(fd) == 0 ? 0 : 1;
}
