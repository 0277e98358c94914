// Nothing is held back and nothing is split: every print item reaches its file in one
// write call of its own, and closing adds one more, the 0x1A. strace counts the calls
// per output file; the expected numbers follow from the shape of the files.
#include <charconv>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

struct WriteCalls {
  long calls = 0;
  long bytes = 0;
};

long number_at(std::string_view text) {
  long value = -1;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Reads an `strace -e trace=write,openat,close` log: which file each descriptor names (the
// last openat that returned it), and the write calls made to it.
std::map<std::string, WriteCalls> write_calls_by_file(const std::string& log) {
  std::map<long, std::string> file_of_descriptor;
  std::map<std::string, WriteCalls> calls;
  std::size_t position = 0;
  while (position < log.size()) {
    std::size_t end = log.find('\n', position);
    if (end == std::string::npos) end = log.size();
    const std::string_view line(log.data() + position, end - position);
    position = end + 1;

    // strace pads the call out to a column before " = result".
    const std::size_t result = line.rfind(" = ");
    if (result == std::string_view::npos) continue;
    const long returned = number_at(line.substr(result + 3));
    if (const std::size_t open = line.find("openat("); open != std::string_view::npos) {
      const std::size_t name_start = line.find('"', open) + 1;
      const std::size_t name_end = line.find('"', name_start);
      const std::string path(line.substr(name_start, name_end - name_start));
      if (returned >= 0) file_of_descriptor[returned] = path.substr(path.rfind('/') + 1);
    } else if (const std::size_t close = line.find("close("); close != std::string_view::npos) {
      // The number may serve something else afterwards (a sanitizer's own pipe, say).
      file_of_descriptor.erase(number_at(line.substr(close + 6)));
    } else if (const std::size_t write = line.find("write("); write != std::string_view::npos) {
      const auto file = file_of_descriptor.find(number_at(line.substr(write + 6)));
      if (file == file_of_descriptor.end()) continue;  // the transcript on standard output
      ++calls[file->second].calls;
      calls[file->second].bytes += returned;
    }
  }
  return calls;
}

TEST(WriteCalls, OnePerPrintItemAndOneForTheEndOfFileByte) {
  if (!find_on_path("strace")) GTEST_SKIP() << "strace (Debian package strace) is not on PATH";

  // The sample's first ten records: every traced call costs a stop of the program, and
  // the whole sample would take seconds. These ten hold all kinds of record, from all
  // sea (no cell written) to all land.
  constexpr std::size_t kTracedRecords = 10;
  const std::vector<std::string> sample = mesh_records(file_bytes(sample_file()));
  ASSERT_GE(sample.size(), kTracedRecords);
  const std::vector<std::string> records(sample.begin(), sample.begin() + kTracedRecords);
  long land_cells = 0;
  for (const std::string& record : records) {
    for (const char code : cell_block(record, kSampleItemCount)) land_cells += code != 'F';
  }
  ASSERT_GT(land_cells, 0);

  ScratchFolder folder;
  write_file_bytes(folder / "L03_62M_47.txt", mesh_file(records));
  const std::string log_path = (folder.home() / "strace.log").string();
  const ProgramResult result = run_program(
      folder,
      // A sanitizer build's leak check cannot run under ptrace: it is switched off there.
      {"strace", "-f", "-s", "0", "-e", "trace=write,openat,close", "-E", "ASAN_OPTIONS=detect_leaks=0", "-o",
       log_path, ZUBRIK_BINARY},
      "L03_62M_47\n15\n\n");
  ASSERT_EQ(result.exit_code, 0) << result.standard_error;

  // Write calls, for N = 15 items, R = 10 records and C land cells:
  //   .mif    header: 4 fixed lines + "Columns" + the count + 3 per column line
  //           ("  ", the name, " Integer") + "Data" + the empty line = 8 + 3N = 53;
  //           one region block per record: the region line, the point-count line and
  //           2 per coordinate line (longitude, latitude) = 12; + 1 for the 0x1A:
  //           53 + 12R + 1 = 174
  //   .mid    one row per record: N values, N - 1 commas and the empty item that ends
  //           the line = 2N = 30; + 1: 30R + 1 = 301
  //   _2.mif  header 8 lines; 12 per cell region block; + 1: 9 + 12C
  //   _2.mid  1 per cell row; + 1: C + 1
  const long items = kSampleItemCount;
  const long mesh_squares = static_cast<long>(records.size());
  const std::map<std::string, long> expected = {
      {"L03_62M_47.mif", 8 + 3 * items + 12 * mesh_squares + 1},
      {"L03_62M_47.mid", 2 * items * mesh_squares + 1},
      {"L03_62M_47_2.mif", 8 + 12 * land_cells + 1},
      {"L03_62M_47_2.mid", land_cells + 1},
  };

  const std::map<std::string, WriteCalls> traced = write_calls_by_file(file_bytes(log_path));
  for (const auto& [name, calls] : expected) {
    const auto found = traced.find(name);
    ASSERT_NE(found, traced.end()) << "no write to " << name << " traced";
    EXPECT_EQ(found->second.calls, calls) << name;
    // Every byte of the file came through these calls.
    EXPECT_EQ(found->second.bytes, static_cast<long>(file_bytes(folder / name).size())) << name;
  }
  EXPECT_EQ(traced.count("L03_62M_47.txt"), 0u) << "the mesh file is written to";
}

}  // namespace
}  // namespace zubrik::e2e
