// Region blocks of the cell layer written per item and buffered: into a host that throws
// the bytes away (the channel table's own cost per block), and into a real file through
// the POSIX host (the page cache; the cost of a write call per item shows here).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "bench_files.h"
#include "host/posix/posix_files.h"
#include "host/posix/typed_spellings.h"
#include "region_blocks.h"
#include "textio/channel_table.h"

namespace {

using namespace zubrik;
using textio::OutputBuffering;

void BM_CellRegionBlockBuffered(benchmark::State& state) {
  bench::BenchFiles files;
  textio::ChannelTable channels(files, OutputBuffering::buffered);
  channels.open(6, "mesh_2.mif", textio::ChannelMode::output);
  bench::RegionBlocks blocks(channels, 6);
  for (auto _ : state) blocks.write_next();
  state.SetItemsProcessed(state.iterations());
  state.counters["writes/block"] =
      static_cast<double>(files.write_calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CellRegionBlockBuffered);

// A fresh file every 20,000 blocks (3 MB), so the page cache never holds much of them.
void BM_CellRegionBlockToAFile(benchmark::State& state) {
  const auto buffering = static_cast<OutputBuffering>(state.range(0));
  char folder[] = "/tmp/zubrik-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string name = std::string(folder) + "/blocks_2.mif";
  host::posix::TypedSpellings spellings;
  host::posix::PosixFiles files(spellings);
  std::size_t blocks_in_file = 0;
  auto channels = std::make_unique<textio::ChannelTable>(files, buffering);
  channels->open(6, name, textio::ChannelMode::output);
  auto blocks = std::make_unique<bench::RegionBlocks>(*channels, 6);
  for (auto _ : state) {
    blocks->write_next();
    if (++blocks_in_file == 20000) {
      state.PauseTiming();
      channels->close_all();
      unlink(name.c_str());
      channels = std::make_unique<textio::ChannelTable>(files, buffering);
      channels->open(6, name, textio::ChannelMode::output);
      blocks = std::make_unique<bench::RegionBlocks>(*channels, 6);
      blocks_in_file = 0;
      state.ResumeTiming();
    }
  }
  channels->close_all();
  unlink(name.c_str());
  rmdir(folder);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 156);
}
BENCHMARK(BM_CellRegionBlockToAFile)
    ->ArgName("buffered")
    ->Arg(static_cast<int>(OutputBuffering::per_item))
    ->Arg(static_cast<int>(OutputBuffering::buffered));

}  // namespace
