// Reading mesh records through an input channel: lines cut from the 32 KB read block
// over a mesh file held in memory (230-byte records of 15 items, CR LF, a final 0x1A).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_files.h"
#include "textio/channel_table.h"

namespace {

using namespace zubrik;

std::string mesh_file(int records) {
  std::string file = "header line\r\n";
  for (int i = 0; i < records; ++i) {
    std::string record = "13100533900" + std::to_string(10 + i % 90) + "     ";
    for (int item = 0; item < 16; ++item) record += item % 3 == 0 ? "  10512" : "      0";
    for (int cell = 0; cell < 100; ++cell) record += "F7755127E9"[(cell + i) % 10];
    file += record;
    file += "\r\n";
  }
  file += '\x1A';
  return file;
}

void BM_ReadMeshRecord(benchmark::State& state) {
  bench::BenchFiles files(mesh_file(6400));
  textio::ChannelTable channels(files);
  std::string line;
  channels.open(1, "mesh.txt", textio::ChannelMode::input);
  channels.read_line(1, line);
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (channels.at_end(1)) {  // once every 6400 records: start the file again
      channels.close(1);
      channels.open(1, "mesh.txt", textio::ChannelMode::input);
      channels.read_line(1, line);
    }
    channels.read_line(1, line);
    bytes += line.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<long>(bytes));
}
BENCHMARK(BM_ReadMeshRecord);

}  // namespace
