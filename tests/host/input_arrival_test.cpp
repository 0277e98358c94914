// The input-arrival flag on a pseudo-terminal of the test's own: raised by the signal
// the terminal sends when bytes reach it, lowered when taken; the terminal's file flags,
// owner and signal set while watching and back as they were afterwards, a second watch
// (after a continue) keeping what was there first. A terminal that already signals
// someone is left alone, and then, as when nothing is watched, every check looks.
#include "host/posix/input_arrival.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>

namespace zubrik::host::posix {
namespace {

struct FileState {
  int flags;
  int owner;
  int signal;
  bool operator==(const FileState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FileState& state) {
  return out << "flags " << std::oct << state.flags << std::dec << ", owner " << state.owner
             << ", signal " << state.signal;
}

FileState state_of(int descriptor) {
#ifdef F_GETSIG
  const int signal = fcntl(descriptor, F_GETSIG);
#else
  const int signal = 0;
#endif
  return {fcntl(descriptor, F_GETFL), fcntl(descriptor, F_GETOWN), signal};
}

// Both ends of a pseudo-terminal, the terminal end in raw mode as the window sets it.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    keyboard_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (keyboard_ < 0 || grantpt(keyboard_) != 0 || unlockpt(keyboard_) != 0) return;
    terminal_ = ::open(ptsname(keyboard_), O_RDWR | O_NOCTTY);
    termios mode{};
    if (terminal_ >= 0 && tcgetattr(terminal_, &mode) == 0) {
      cfmakeraw(&mode);
      tcsetattr(terminal_, TCSANOW, &mode);
    }
  }
  ~PseudoTerminal() {
    if (terminal_ >= 0) ::close(terminal_);
    if (keyboard_ >= 0) ::close(keyboard_);
  }
  int terminal() const { return terminal_; }
  void type(char key) { ASSERT_EQ(::write(keyboard_, &key, 1), 1); }

 private:
  int keyboard_ = -1;
  int terminal_ = -1;
};

// The signal comes once the terminal has taken the byte in, a moment after the write.
bool arrival_told() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < give_up) {
    if (take_input_arrival()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(InputArrival, is_told_by_the_terminal_and_gives_its_file_flags_back) {
  PseudoTerminal keys;
  ASSERT_GE(keys.terminal(), 0);
  const FileState before = state_of(keys.terminal());
  ASSERT_EQ(before.flags & O_ASYNC, 0);

  watch_input(keys.terminal());
  const FileState watching = state_of(keys.terminal());
  EXPECT_EQ(watching.flags, before.flags | O_ASYNC);
  EXPECT_EQ(watching.owner, getpid());
#ifdef F_SETSIG
  EXPECT_EQ(watching.signal, SIGURG);
#endif
  EXPECT_TRUE(take_input_arrival()) << "what came before the watch must be looked for";
  EXPECT_FALSE(take_input_arrival());

  for (const char key : {'a', '\x03'}) {
    keys.type(key);
    EXPECT_TRUE(arrival_told()) << "key " << static_cast<int>(key);
    EXPECT_FALSE(take_input_arrival()) << "lowered once taken";
  }

  // Watched again, as after a continue: the terminal's first state is what comes back.
  watch_input(keys.terminal());
  EXPECT_EQ(state_of(keys.terminal()), watching);
  EXPECT_TRUE(take_input_arrival());
  stop_watching_input();
  EXPECT_EQ(state_of(keys.terminal()), before);
  EXPECT_TRUE(take_input_arrival()) << "unwatched, every check looks";
  EXPECT_TRUE(take_input_arrival());
  stop_watching_input();  // once more: nothing to give back
  EXPECT_EQ(state_of(keys.terminal()), before);
}

TEST(InputArrival, leaves_a_terminal_that_already_signals_alone_and_always_looks) {
  PseudoTerminal keys;
  ASSERT_GE(keys.terminal(), 0);
  const int flags = fcntl(keys.terminal(), F_GETFL);
  ASSERT_EQ(fcntl(keys.terminal(), F_SETFL, flags | O_ASYNC), 0);
#ifdef F_SETSIG
  ASSERT_EQ(fcntl(keys.terminal(), F_SETSIG, SIGWINCH), 0);  // another's choice, harmless here
#endif
  const FileState before = state_of(keys.terminal());

  watch_input(keys.terminal());
  EXPECT_EQ(state_of(keys.terminal()), before);
  for (int check = 0; check < 3; ++check) EXPECT_TRUE(take_input_arrival()) << check;
  stop_watching_input();
  EXPECT_EQ(state_of(keys.terminal()), before);
}

}  // namespace
}  // namespace zubrik::host::posix
