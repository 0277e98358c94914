// The whole conversion run in the process, into real files through the POSIX host
// (the page cache), per item and buffered: a tenth of a first-level mesh (640 records
// of 15 items, about 700,000 print items). The answers are given, as the command line
// gives them.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>

#include "command_line/given_answers.h"
#include "conversion/conversion_run.h"
#include "core/run_error.h"
#include "core/run_position.h"
#include "host/posix/posix_files.h"
#include "host/posix/typed_spellings.h"
#include "textio/channel_table.h"

namespace {

using namespace zubrik;
using textio::OutputBuffering;

// Records of the unified layout, most cells land (the conversion writes a region block
// and a row for each), some sea.
std::string mesh_file(int records) {
  std::string file = "H  header line\r\n";
  for (int r = 0; r < records; ++r) {
    // Mesh code 5339 with second-level digits 0 to 7 and third-level digits 0 to 9.
    std::string record = "M   35339";
    record += {static_cast<char>('0' + r / 80 % 8), static_cast<char>('0' + r / 10 % 8),
               static_cast<char>('0' + r % 10), static_cast<char>('0' + r / 8 % 10)};
    record += "13201";
    for (int item = 0; item < 16; ++item) record += item % 3 == 0 ? "  10512" : "      0";
    for (int cell = 0; cell < 100; ++cell) record += "F7755127E9"[(cell + r) % 10];
    file += record + "\r\n";
  }
  return file + "\x1a";
}

void BM_ConversionRunIntoFiles(benchmark::State& state) {
  const auto buffering = static_cast<OutputBuffering>(state.range(0));
  char folder[] = "/tmp/zubrik-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string base = std::string(folder) + "/mesh";
  std::ofstream(base + ".txt", std::ios::binary) << mesh_file(640);
  const char* const outputs[] = {".mif", ".mid", "_2.mif", "_2.mid"};
  host::posix::TypedSpellings spellings;
  host::posix::PosixFiles files(spellings);
  for (auto _ : state) {
    const std::atomic<bool> never_stopped{false};
    command_line::GivenAnswers answers(base, 15, never_stopped);
    textio::ChannelTable channels(files, buffering);
    core::RunPosition position;
    conversion::RunContext context{answers, channels, position};
    try {
      conversion::conversion_run(context);
    } catch (const core::RunError& error) {
      state.SkipWithError(("run-time error " + std::to_string(error.number)).c_str());
    }
    channels.close_all();
    state.PauseTiming();
    for (const char* output : outputs) unlink((base + output).c_str());
    state.ResumeTiming();
  }
  unlink((base + ".txt").c_str());
  rmdir(folder);
}
BENCHMARK(BM_ConversionRunIntoFiles)
    ->ArgName("buffered")
    ->Arg(static_cast<int>(OutputBuffering::per_item))
    ->Arg(static_cast<int>(OutputBuffering::buffered))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
