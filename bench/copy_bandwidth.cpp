// Memory bandwidth as one process sees it: copies a 64 MiB block into another ROUNDS
// times (both far larger than the caches), so that the bench can run several at once
// and compare what the machine's memory gives with what a batch writing through the
// page cache gets.
//
//   copy_bandwidth ROUNDS
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: copy_bandwidth ROUNDS\n");
    return 2;
  }
  constexpr std::size_t kBlock = 64u << 20;
  const long rounds = std::strtol(argv[1], nullptr, 10);
  std::unique_ptr<char[]> from(new char[kBlock]);
  std::unique_ptr<char[]> to(new char[kBlock]);
  std::memset(from.get(), 'a', kBlock);
  std::memset(to.get(), 'b', kBlock);
  unsigned sum = 0;
  for (long i = 0; i < rounds; ++i) {
    from[static_cast<std::size_t>(i) % kBlock] = static_cast<char>(i);
    std::memcpy(to.get(), from.get(), kBlock);
    sum += static_cast<unsigned char>(to[static_cast<std::size_t>(i * 4099) % kBlock]);
  }
  return sum == 0xFFFFFFFFu ? 1 : 0;  // keeps the copies from being optimized away
}
