// The text-to-number rule and the half-even rounding on area fields as the mesh files
// have them: mostly blank-padded zeros, some areas of four to seven digits.
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "textio/number_reading.h"

namespace {

using zubrik::textio::round_half_even_32;
using zubrik::textio::text_to_number;

// The fifteen fields of a typical coastal record, in file order.
constexpr std::array<std::string_view, 15> kTypicalFields = {
    "  21024", "  10512", "  94608", "      0", " 294336", "  31536", "      0", "  10512",
    "  42048", " 525600", "      0", "      0", "      0", "      0", "      0",
};

void BM_AreaFieldsOfARecord(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string_view field : kTypicalFields) {
      benchmark::DoNotOptimize(round_half_even_32(text_to_number(field)));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(kTypicalFields.size()));
}
BENCHMARK(BM_AreaFieldsOfARecord);

void BM_AreaFieldZero(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(round_half_even_32(text_to_number("      0")));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AreaFieldZero);

void BM_AreaFieldFullWidth(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(round_half_even_32(text_to_number("1051200")));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AreaFieldFullWidth);

}  // namespace
