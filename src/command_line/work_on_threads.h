// Items of work 0 to count - 1 done on threads of their own: each thread takes the next
// item not yet taken, so the items begin in their order. The calling thread waits
// meanwhile and does `meanwhile` every few milliseconds (the progress told, say) and once
// more when every item is done.
#pragma once

#include <cstddef>
#include <functional>

namespace zubrik::command_line {

// Threads at most `threads`, and never more than items. `work` must not throw.
void work_on_threads(unsigned threads, std::size_t count,
                     const std::function<void(std::size_t item)>& work,
                     const std::function<void()>& meanwhile);

}  // namespace zubrik::command_line
