// write_all: every byte arrives, in order, though signals keep interrupting the writes
// (a write cut short by a signal, or refused with EINTR, is continued); a refusal ends it.
#include "host/posix/write_all.h"

#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace zubrik::host::posix {
namespace {

volatile sig_atomic_t interruptions = 0;
void count_interruption(int) { interruptions = interruptions + 1; }

// Reads the pipe to its end in small reads, with the timer's signal blocked, so that the
// signal always lands in the writing thread.
std::string read_all_slowly(int descriptor) {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  std::string received;
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return received;
    received.append(buffer, static_cast<std::size_t>(got));
  }
}

TEST(WriteAll, EveryByteArrivesThoughSignalsInterruptTheWrites) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  struct sigaction action {};
  action.sa_handler = count_interruption;  // no SA_RESTART: a blocked write(2) returns early
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  interruptions = 0;

  std::string text(8 << 20, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 % 251);
  std::string received;
  std::thread reader([&] { received = read_all_slowly(pipe_ends[0]); });
  itimerval every_100_us{{0, 100}, {0, 100}};
  setitimer(ITIMER_REAL, &every_100_us, nullptr);
  const bool written = write_all(pipe_ends[1], text);
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  ::close(pipe_ends[1]);
  reader.join();
  ::close(pipe_ends[0]);
  sigaction(SIGALRM, &previous, nullptr);

  EXPECT_TRUE(written);
  EXPECT_GT(interruptions, 0);
  EXPECT_EQ(received.size(), text.size());
  EXPECT_TRUE(received == text) << "the bytes arrived changed or out of order";
}

TEST(WriteAll, ARefusalEndsItWithFalseAndTheSystemsReason) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);  // nobody reads: EPIPE
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGPIPE, &ignore, &previous);
  errno = 0;
  EXPECT_FALSE(write_all(pipe_ends[1], "some bytes"));
  EXPECT_EQ(errno, EPIPE);
  sigaction(SIGPIPE, &previous, nullptr);
  ::close(pipe_ends[1]);
}

TEST(WriteAll, NothingToWriteIsDoneAtOnce) {
  EXPECT_TRUE(write_all(-1, ""));  // no write call at all: not even a bad descriptor is seen
}

}  // namespace
}  // namespace zubrik::host::posix
