// What the command line's conversion of one first-level mesh is measured against: a plain
// writer of the same bytes through 64 KiB buffers, as bench/floor --buffer 65536 replays
// them into files, here into the discarding host of the other conversion benchmarks. The
// run's print items are recorded once (the file and the bytes of each); the writer copies
// each item into its file's buffer and hands over every full buffer, and does nothing else.
// Beside it the command line's run with every record through its steps, the reference of
// the records formed in one go (BM_CommandLineRunOneMesh).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "command_line/given_answers.h"
#include "conversion/conversion_run.h"
#include "core/run_position.h"
#include "one_mesh_input.h"
#include "textio/channel_table.h"

namespace {

using namespace zubrik;

// The print items of a run, recorded from its write requests, one an item.
struct RecordedItems {
  std::array<std::string, 4> files;  // the bytes of each output file, channels 2, 4, 6, 8
  std::vector<std::uint8_t> file_of_item;
  std::vector<std::uint8_t> size_of_item;
};

class RecordingFiles final : public host::HostFiles {
 public:
  explicit RecordingFiles(const std::string& input, RecordedItems& items)
      : input_(input), items_(items) {}
  bool has_drives() const override { return false; }
  host::HostResult<host::FileHandle> open_for_reading(std::string_view) override { return {0}; }
  host::HostResult<host::FileHandle> create_new(std::string_view) override {
    return {static_cast<host::FileHandle>(++created_)};
  }
  host::HostResult<std::uint64_t> length(host::FileHandle) override { return {input_.size()}; }
  host::HostResult<std::size_t> read_at(host::FileHandle, std::uint64_t offset, char* buffer,
                                        std::size_t size) override {
    if (offset >= input_.size()) return {0};
    const std::size_t got = std::min<std::size_t>(size, input_.size() - offset);
    std::memcpy(buffer, input_.data() + offset, got);
    return {got};
  }
  host::HostResult<bool> write(host::FileHandle file, std::string_view bytes) override {
    const auto index = static_cast<std::uint8_t>(file - 1);
    if (bytes.size() == 1 && bytes[0] == textio::kEndOfFileByte) return {true};  // closing
    items_.files[index].append(bytes);
    items_.file_of_item.push_back(index);
    items_.size_of_item.push_back(static_cast<std::uint8_t>(bytes.size()));
    return {true};
  }
  void close(host::FileHandle) override {}

 private:
  const std::string& input_;
  RecordedItems& items_;
  int created_ = 0;
};

const RecordedItems& one_mesh_items() {
  static const RecordedItems items = [] {
    RecordedItems recorded;
    RecordingFiles files(bench::one_mesh_file(), recorded);
    const std::atomic<bool> never_stopped{false};
    command_line::GivenAnswers answers("L03_62M_47", 15, never_stopped);
    textio::ChannelTable channels(files, textio::OutputBuffering::per_item);
    core::RunPosition position;
    conversion::RunContext context{answers, channels, position};
    conversion::conversion_run(context);
    channels.close_all();
    return recorded;
  }();
  return items;
}

// One output file's 64 KiB buffer, handed to the host whenever the next item does not fit.
class PlainBuffer {
 public:
  PlainBuffer(host::HostFiles& files, host::FileHandle file) : files_(files), file_(file) {}
  void put(const char* bytes, std::size_t size) {
    if (size > kSize - used_) flush();
    std::memcpy(bytes_.get() + used_, bytes, size);
    used_ += size;
  }
  void flush() {
    if (used_ > 0) files_.write(file_, std::string_view(bytes_.get(), used_));
    used_ = 0;
  }

 private:
  static constexpr std::size_t kSize = textio::kOutputBufferSize;
  host::HostFiles& files_;
  host::FileHandle file_;
  std::unique_ptr<char[]> bytes_{new char[kSize]};
  std::size_t used_ = 0;
};

// Argument 0: each file's bytes copied 64 KiB at a time, the files taking turns (what a
// writer that has the bytes already does); 1: item by item, in the order the run prints
// them, as bench/floor --buffer replays them.
void BM_PlainWriterOneMesh(benchmark::State& state) {
  const RecordedItems& items = one_mesh_items();
  const bool by_item = state.range(0) != 0;
  std::size_t writes = 0;
  for (auto _ : state) {
    bench::BenchFiles files;
    std::array<PlainBuffer, 4> buffers{PlainBuffer(files, 1), PlainBuffer(files, 2),
                                       PlainBuffer(files, 3), PlainBuffer(files, 4)};
    if (by_item) {
      std::array<const char*, 4> next{};
      for (std::size_t i = 0; i < 4; ++i) next[i] = items.files[i].data();
      for (std::size_t item = 0; item < items.file_of_item.size(); ++item) {
        const std::uint8_t file = items.file_of_item[item];
        const std::uint8_t size = items.size_of_item[item];
        buffers[file].put(next[file], size);
        next[file] += size;
      }
    } else {
      std::array<std::size_t, 4> done{};
      for (bool more = true; more;) {
        more = false;
        for (std::size_t i = 0; i < 4; ++i) {
          const std::size_t part =
              std::min(textio::kOutputBufferSize, items.files[i].size() - done[i]);
          if (part == 0) continue;
          buffers[i].put(items.files[i].data() + done[i], part);
          done[i] += part;
          more = true;
        }
      }
    }
    for (PlainBuffer& buffer : buffers) buffer.flush();
    writes = files.write_calls;
    benchmark::DoNotOptimize(files.written_bytes);
  }
  state.counters["writes"] = static_cast<double>(writes);
}
BENCHMARK(BM_PlainWriterOneMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// BM_CommandLineRunOneMesh with every record through its steps.
void BM_CommandLineRunOneMeshThroughSteps(benchmark::State& state) {
  const std::string& file = bench::one_mesh_file();
  std::size_t writes = 0;
  for (auto _ : state) {
    bench::BenchFiles files(file);
    const std::atomic<bool> never_stopped{false};
    command_line::GivenAnswers answers("L03_62M_47", 15, never_stopped);
    textio::ChannelTable channels(files, textio::OutputBuffering::buffered);
    core::RunPosition position;
    conversion::RunContext context{answers, channels, position};
    context.record_path = conversion::RecordPath::steps;
    conversion::conversion_run(context);
    channels.close_all();
    writes = files.write_calls;
    benchmark::DoNotOptimize(files.written_bytes);
  }
  state.counters["writes"] = static_cast<double>(writes);
}
BENCHMARK(BM_CommandLineRunOneMeshThroughSteps)->Unit(benchmark::kMillisecond);

}  // namespace
