// The whole conversion of one first-level mesh file (the conversion benchmark's 6400
// records, made by bench/mesh_file_generator) held in memory, its four outputs counted
// and thrown away: the program's own work per print item in a full run, steps, message
// checks and record reading included, without the kernel's.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "bench_files.h"
#include "one_mesh_input.h"
#include "command_line/given_answers.h"
#include "console/text_console.h"
#include "conversion/conversion_run.h"
#include "core/run_position.h"
#include "program/console_front_end.h"
#include "textio/channel_table.h"

namespace {

using namespace zubrik;
using bench::one_mesh_file;

// The operator's answers: the base name, the item count, and Enter at the closing prompt.
constexpr char kEnter = 13;

// A window that hands over the answers when the console waits and has nothing to say at
// a message check.
class AnsweringWindow final : public host::HostWindow {
 public:
  explicit AnsweringWindow(std::string keys) : keys_(std::move(keys)) {}
  void attach(const host::ScreenImage&) override {}
  void invalidate() override {}
  void row_finished(std::string_view) override {}
  void handle_messages(host::WindowEvents& events, bool wait) override {
    if (!wait) return;
    if (next_ == keys_.size()) {
      events.window_closed();
      return;
    }
    events.key_code(static_cast<std::uint8_t>(keys_[next_++]));
  }
  void beep() override {}
  void close() override {}

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

// Argument 1: every item is also copied into a 64 KiB buffer, as a buffered writer does.
void BM_ConversionRunOneMesh(benchmark::State& state) {
  const std::string& file = one_mesh_file();
  std::size_t items = 0;
  for (auto _ : state) {
    bench::BenchFiles files(file);
    files.copy_into_buffer = state.range(0) != 0;
    AnsweringWindow window(std::string("L03_62M_47") + kEnter + "15" + kEnter + kEnter);
    console::TextConsole console(window);
    textio::ChannelTable channels(files);
    core::RunPosition position;
    program::ConsoleFrontEnd front_end(console);
    conversion::RunContext context{front_end, channels, position};
    conversion::conversion_run(context);
    channels.close_all();
    items = files.write_calls;
    benchmark::DoNotOptimize(files.written_bytes);
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["time/item"] =
      benchmark::Counter(static_cast<double>(items) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConversionRunOneMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same file as the command line converts it: the answers given, the channels
// buffered (64 KiB a file), stop looked at in the message checks.
void BM_CommandLineRunOneMesh(benchmark::State& state) {
  const std::string& file = one_mesh_file();
  std::size_t writes = 0;
  for (auto _ : state) {
    bench::BenchFiles files(file);
    const std::atomic<bool> never_stopped{false};
    command_line::GivenAnswers answers("L03_62M_47", 15, never_stopped);
    textio::ChannelTable channels(files, textio::OutputBuffering::buffered);
    core::RunPosition position;
    conversion::RunContext context{answers, channels, position};
    conversion::conversion_run(context);
    channels.close_all();
    writes = files.write_calls;
    benchmark::DoNotOptimize(files.written_bytes);
  }
  state.counters["writes"] = static_cast<double>(writes);
}
BENCHMARK(BM_CommandLineRunOneMesh)->Unit(benchmark::kMillisecond);

}  // namespace
