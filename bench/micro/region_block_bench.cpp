// One region block of the cell layer ("Region  1", "  5", five coordinate lines: twelve
// print items) written through the layer writer into a host that throws the bytes
// away: the program's own cost per block, without the kernel's.
#include <benchmark/benchmark.h>

#include "bench_files.h"
#include "conversion/layer_writer.h"
#include "conversion/mesh_geometry.h"
#include "textio/channel_table.h"

namespace {

using namespace zubrik;

void BM_CellRegionBlock(benchmark::State& state) {
  bench::BenchFiles files;
  textio::ChannelTable channels(files);
  channels.open(6, "mesh_2.mif", textio::ChannelMode::output);
  conversion::LayerWriter layer(channels);
  constexpr conversion::Vertex kRing[] = {
      conversion::Vertex::south_west, conversion::Vertex::south_east,
      conversion::Vertex::north_east, conversion::Vertex::north_west, conversion::Vertex::closing};
  const double width = 0.125 / 100;
  const double height = (1.0 / 12) / 100;
  double x = 139.7625;
  double y = 35.675000000000004;
  int column = 0;
  for (auto _ : state) {
    layer.region_line(6);
    layer.point_count_line(6);
    for (const conversion::Vertex vertex : kRing) {
      const conversion::Point p = conversion::square_vertex(x, y, width, height, vertex);
      layer.coordinate_line(6, p.longitude, p.latitude);
    }
    x += width;  // along the row, as the cells come
    if (++column == 10) {
      column = 0;
      x = 139.7625;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["items/block"] =
      static_cast<double>(files.write_calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CellRegionBlock);

}  // namespace
