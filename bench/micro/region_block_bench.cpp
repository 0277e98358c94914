// One region block of the cell layer ("Region  1", "  5", five coordinate lines: twelve
// print items) written through the layer writer into a host that throws the bytes
// away: the program's own cost per block, without the kernel's.
#include <benchmark/benchmark.h>

#include "bench_files.h"
#include "region_blocks.h"
#include "textio/channel_table.h"

namespace {

using namespace zubrik;

void BM_CellRegionBlock(benchmark::State& state) {
  bench::BenchFiles files;
  textio::ChannelTable channels(files);
  channels.open(6, "mesh_2.mif", textio::ChannelMode::output);
  bench::RegionBlocks blocks(channels, 6);
  for (auto _ : state) blocks.write_next();
  state.SetItemsProcessed(state.iterations());
  state.counters["items/block"] =
      static_cast<double>(files.write_calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CellRegionBlock);

}  // namespace
