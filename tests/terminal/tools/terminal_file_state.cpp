// Prints what a program may leave changed on the terminal it shares with the shell,
// beyond the mode stty shows: the open terminal's file flags (O_ASYNC, O_NONBLOCK ...),
// the process its signals go to, and which signal that is. The terminal tests note it
// beside stty -a before and after the program, on standard input as the shell has it.
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>

int main() {
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  const int owner = fcntl(STDIN_FILENO, F_GETOWN);
#ifdef F_GETSIG
  const int signal = fcntl(STDIN_FILENO, F_GETSIG);
#else
  const int signal = 0;
#endif
  std::printf("file flags %o, owner %d, signal %d\n", static_cast<unsigned>(flags), owner, signal);
  return flags < 0 ? 1 : 0;
}
