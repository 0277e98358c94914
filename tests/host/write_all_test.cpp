// write_all: every byte arrives, in order, though signals keep interrupting the writes
// (a write cut short by a signal, or refused with EINTR, is continued); a refusal ends it.
// write_all_letting_in: a reader with room gets every byte; once the writer is ending, a
// reader that has no room is not waited for, and a signal ends a wait that has begun.
#include "host/posix/write_all.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <ostream>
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

// A pipe whose reader takes nothing: `full` when no more fits, as a wait for room sees it.
struct HeldPipe {
  int ends[2] = {-1, -1};
  explicit HeldPipe(bool full) {
    EXPECT_EQ(pipe(ends), 0);
    if (!full) return;
    const int flags = fcntl(ends[1], F_GETFL);
    fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
    const std::string piece(4096, 'x');
    while (::write(ends[1], piece.data(), piece.size()) > 0) {
    }
    fcntl(ends[1], F_SETFL, flags);
  }
  ~HeldPipe() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  std::size_t held() const {
    int bytes = 0;
    ioctl(ends[0], FIONREAD, &bytes);
    return static_cast<std::size_t>(bytes);
  }
};

struct HeldCase {
  const char* name;
  bool full;
  bool ending;
  WriteEnd end;
};
std::ostream& operator<<(std::ostream& out, const HeldCase& test) { return out << test.name; }

class WriteLettingIn : public ::testing::TestWithParam<HeldCase> {};

TEST_P(WriteLettingIn, WritesWhatTheReaderHasRoomForAndWaitsNoMoreOnceEnding) {
  HeldPipe pipe(GetParam().full);
  const std::size_t before = pipe.held();
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  const std::string text(10000, 'y');  // more than PIPE_BUF: written in pieces
  EXPECT_EQ(write_all_letting_in(pipe.ends[1], text, mask, [&] { return GetParam().ending; }),
            GetParam().end);
  EXPECT_EQ(pipe.held() - before, GetParam().end == WriteEnd::written ? text.size() : 0u);
}

INSTANTIATE_TEST_SUITE_P(Readers, WriteLettingIn,
                         ::testing::Values(HeldCase{"RoomGoingOn", false, false, WriteEnd::written},
                                           HeldCase{"RoomEnding", false, true, WriteEnd::written},
                                           HeldCase{"NoRoomEnding", true, true,
                                                    WriteEnd::given_up}),
                         [](const auto& info) { return std::string(info.param.name); });

volatile sig_atomic_t ending_signal = 0;
void note_ending(int) { ending_signal = 1; }

// The signal blocked but while the write waits, so wherever it lands it ends the wait.
TEST(WriteAllLettingIn, ASignalThatSaysEndEndsAWaitForAReaderWithNoRoom) {
  HeldPipe pipe(true);
  struct sigaction action {};
  action.sa_handler = note_ending;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  sigset_t signal;
  sigemptyset(&signal);
  sigaddset(&signal, SIGUSR1);
  sigset_t waiting;
  pthread_sigmask(SIG_BLOCK, &signal, &waiting);
  ending_signal = 0;
  const pthread_t writer = pthread_self();
  std::thread sender([&] { pthread_kill(writer, SIGUSR1); });
  EXPECT_EQ(
      write_all_letting_in(pipe.ends[1], "a line\n", waiting, [] { return ending_signal != 0; }),
      WriteEnd::given_up);
  sender.join();
  pthread_sigmask(SIG_SETMASK, &waiting, nullptr);
  sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace zubrik::host::posix
