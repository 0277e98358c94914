#include "host/posix/write_all.h"

#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

namespace zubrik::host::posix {

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

WriteEnd write_all_letting_in(int descriptor, std::string_view bytes, const sigset_t& waiting_mask,
                              const std::function<bool()>& ending) {
  const timespec at_once{};
  while (!bytes.empty()) {
    pollfd room{descriptor, POLLOUT, 0};
    const int ready = ppoll(&room, 1, ending() ? &at_once : nullptr, &waiting_mask);
    if (ready == 0) return WriteEnd::given_up;
    if (ready < 0 && errno == EINTR) continue;
    // Room, or a state of the descriptor that the write itself reports.
    const ssize_t written =
        ::write(descriptor, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return WriteEnd::refused;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return WriteEnd::written;
}

}  // namespace zubrik::host::posix
