// The coordinate picture "####.########" on the coordinates of one first-level mesh's
// cells (longitudes of 139 and more, latitudes of 35 and more): the field as the
// conversion forms it, and by the decimal digit rule alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "textio/number_text.h"

namespace {

using zubrik::textio::kCoordinatePicture;
using zubrik::textio::kNumberTextCapacity;
using zubrik::textio::picture_field;
using zubrik::textio::reference_picture_field;

// Cell edges along both axes of mesh 5339 as plain doubles: the same digits and ranges
// as the conversion's, which is all the formatter's cost depends on.
std::vector<double> coordinates() {
  std::vector<double> values;
  for (int i = 0; i < 800; ++i) {
    values.push_back(139.0 + i * (0.125 / 100));           // longitudes, 4.5 seconds apart
    values.push_back(106.0 / 3 + i * ((1.0 / 12) / 100));  // latitudes, 3 seconds apart
  }
  return values;
}

template <std::size_t (*Field)(double, const zubrik::textio::NumericPicture&, char*)>
void BM_CoordinatePicture(benchmark::State& state) {
  const std::vector<double> values = coordinates();
  char text[kNumberTextCapacity];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Field(values[i], kCoordinatePicture, text));
    benchmark::ClobberMemory();
    if (++i == values.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CoordinatePicture<picture_field>)->Name("BM_CoordinatePicture");
BENCHMARK(BM_CoordinatePicture<reference_picture_field>)->Name("BM_CoordinatePictureDigitRule");

}  // namespace
