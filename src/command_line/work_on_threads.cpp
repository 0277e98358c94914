#include "command_line/work_on_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zubrik::command_line {
namespace {

// How often the waiting thread does its own part: the progress line is redrawn a few
// times a second, and a stop is looked at by the items' own runs.
constexpr std::chrono::milliseconds kMeanwhileEvery{20};

}  // namespace

void work_on_threads(unsigned threads, std::size_t count,
                     const std::function<void(std::size_t item)>& work,
                     const std::function<void()>& meanwhile) {
  const std::size_t wanted = std::min<std::size_t>(std::max(threads, 1u), count);
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable ended;
  std::size_t running = 0;
  const auto take_items = [&] {
    for (std::size_t item = next++; item < count; item = next++) work(item);
  };
  std::vector<std::thread> workers;
  workers.reserve(wanted);
  for (std::size_t i = 0; i < wanted; ++i) {
    try {
      const std::lock_guard<std::mutex> held(lock);
      workers.emplace_back([&] {
        take_items();
        const std::lock_guard<std::mutex> done(lock);
        if (--running == 0) ended.notify_one();
      });
      ++running;
    } catch (const std::system_error&) {
      break;  // the system gives no more threads now: those it gave do the work
    }
  }
  if (workers.empty()) {
    take_items();
  } else {
    std::unique_lock<std::mutex> held(lock);
    while (!ended.wait_for(held, kMeanwhileEvery, [&] { return running == 0; })) {
      held.unlock();
      meanwhile();
      held.lock();
    }
  }
  for (std::thread& worker : workers) worker.join();
  meanwhile();
}

}  // namespace zubrik::command_line
