// Input arrival on the terminal, told by a signal, so that a message check that finds
// nothing new costs a memory read instead of a poll(2).
//
// The terminal is set to signal this process whenever input reaches it (O_ASYNC, this
// process its owner; on Linux the signal is SIGURG, whose default action is to do
// nothing, because the terminal briefly makes its foreground process group the owner
// when O_ASYNC is set, and a shell waiting in that group must not be killed by SIGIO).
// The handler raises a flag; take_input_arrival() reads and lowers it.
//
// The file flags, the owner and the signal belong to the open terminal, which the shell
// shares: they are put back as they were whenever the terminal is given back (the run
// end, a stop, a fault), through stop_watching_input().
//
// No input is lost between a look and the next: the flag is lowered before the terminal
// is looked at, so whatever arrives after that look raises it again.
#pragma once

namespace zubrik::host::posix {

// Has the terminal signal its input; when it cannot (or another program already has it
// signalling), nothing is changed and take_input_arrival() always says "look". Called
// again while watching (after SIGCONT), it sets the signalling up again. Either way the
// next take_input_arrival() says "look": input may have come before the watch began.
void watch_input(int descriptor);

// Gives the terminal its file flags, owner and signal back; async-signal-safe.
void stop_watching_input();

// True when input may have arrived since the last call (always, when not watching);
// lowers the flag. Call it before looking at the terminal, never after.
bool take_input_arrival();

}  // namespace zubrik::host::posix
