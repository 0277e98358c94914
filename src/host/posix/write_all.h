// Writing a whole text to a descriptor, the one way every part of the POSIX host does it:
// the terminal and pipe windows, the message box on standard error, the settings store and
// the fault handler; and, where a reader that stops reading must not hold the program
// (the pipe window's transcript, the batch's standard error), a write whose wait for room
// a signal ends.
#pragma once

#include <csignal>
#include <functional>
#include <string_view>

namespace zubrik::host::posix {

// Writes all of `bytes`: a write interrupted by a signal is made again, a partial write is
// continued with the rest. False when the system refuses the rest or takes nothing (errno
// then says why). Async-signal-safe: only write(2), nothing allocated, so that the fault
// handler can use it.
bool write_all(int descriptor, std::string_view bytes);

// How a write that may wait for its reader ended.
enum class WriteEnd : unsigned char { written, refused, given_up };

// Writes all of `bytes` to a descriptor whose reader may stop reading (a pipe, a
// terminal), for a caller that keeps blocked the signals that are to end such a wait: the
// wait for room is a ppoll(2) with `waiting_mask`, which lets them in, and each write then
// takes at most PIPE_BUF bytes, which a pipe or terminal with room takes without waiting.
// Once `ending()` says so (a signal came that the program ends or breaks for), it waits
// no more: with no room at once, the rest is given up.
WriteEnd write_all_letting_in(int descriptor, std::string_view bytes, const sigset_t& waiting_mask,
                              const std::function<bool()>& ending);

}  // namespace zubrik::host::posix
