/*
 * Works out how many bytes a mesh record adds to each output by following the conversion's steps
 * and adding lengths. The constructor lets the real layer writer write each fixed shape once into
 * a file system that only counts, and keeps the results. For each record, sizes() first checks the
 * mesh corner, then adds those fixed sizes, the lengths of the keys and the lengths of the area
 * values' texts. A record that fails on the way gets no sizes, and most() gives the upper bound to
 * use for it.
 */
#include "command_line/record_sizes.h"

#include <algorithm>
#include <functional>

#include "conversion/extended_arithmetic.h"
#include "conversion/layer_writer.h"
#include "conversion/mesh_record.h"
#include "core/run_error.h"
#include "textio/channel_table.h"
#include "textio/number_reading.h"
#include "textio/number_text.h"

namespace zubrik::command_line {
namespace {

using conversion::substring;
using textio::text_to_number;

constexpr int kMeasuredChannel = 2;
constexpr std::int16_t kCellsPerSide = 10;
// The widest integer text: "-2147483648 ".
constexpr std::uint64_t kWidestInteger = 12;
// A vertex for measuring a region block: any inside the corner box gives its bytes.
constexpr double kSampleLongitude = 139.0;
constexpr double kSampleLatitude = 35.0;

// A file system that takes every write and keeps only its size.
class ByteCount final : public host::HostFiles {
 public:
  std::uint64_t bytes = 0;

  bool has_drives() const override { return false; }
  host::HostResult<host::FileHandle> open_for_reading(std::string_view) override {
    return host::HostResult<host::FileHandle>::refused(host::SystemError{kNotSupported, 0});
  }
  // The same handle serves for every file, as the count is a single sum whatever the handle.
  host::HostResult<host::FileHandle> create_new(std::string_view) override { return {1}; }
  host::HostResult<std::uint64_t> length(host::FileHandle) override { return {bytes}; }
  host::HostResult<std::size_t> read_at(host::FileHandle, std::uint64_t, char*,
                                        std::size_t) override {
    return {0};
  }
  host::HostResult<bool> write(host::FileHandle, std::string_view written) override {
    bytes += written.size();
    return {true};
  }
  void close(host::FileHandle) override {}
};

// The bytes the layer writer's calls in `write` put on their channel.
class LayerMeasure {
 public:
  LayerMeasure() : channels_(count_), layer_(channels_) {
    channels_.open(kMeasuredChannel, "measure", textio::ChannelMode::output);
  }

  // Takes the growth of the count during the call. This is right only while the channel hands its
  // bytes on before `write` returns; bytes held back would fall into the next measurement.
  std::uint64_t bytes_of(const std::function<void(conversion::LayerWriter&, int)>& write) {
    const std::uint64_t before = count_.bytes;
    write(layer_, kMeasuredChannel);
    return count_.bytes - before;
  }

 private:
  // The order of these members matters: they are constructed as declared, channels_ from count_
  // and layer_ from channels_.
  ByteCount count_;
  textio::ChannelTable channels_;
  conversion::LayerWriter layer_;
};

bool in_box(double corner) {
  return corner >= kCornerBox.lowest && corner <= kCornerBox.highest;  // false for a NaN
}

}  // namespace

RecordSizer::RecordSizer(std::int16_t item_count, conversion::JoinKeys keys)
    : item_count_(item_count),
      keys_(keys),
      cell_block_start_(conversion::cell_block_start(item_count)),
      steps_(conversion::step_constants()) {
  LayerMeasure measure;
  region_block_ = measure.bytes_of([](conversion::LayerWriter& layer, int channel) {
    layer.region_line(channel);
    layer.point_count_line(channel);
    // Five coordinate lines, which must match the number of vertices the conversion writes for a
    // region.
    for (int vertex = 0; vertex < 5; ++vertex) {
      layer.coordinate_line(channel, kSampleLongitude, kSampleLatitude);
    }
  });
  area_separator_ = measure.bytes_of(
      [](conversion::LayerWriter& layer, int channel) { layer.area_value_separator(channel); });
  area_row_end_ = measure.bytes_of(
      [](conversion::LayerWriter& layer, int channel) { layer.end_of_area_row(channel); });
  // "1" stands for any code of one byte, since sizes() takes one byte per cell; the empty code is
  // measured apart because its row is shorter.
  cell_row_ = measure.bytes_of(
      [](conversion::LayerWriter& layer, int channel) { layer.cell_row(channel, "1"); });
  empty_cell_row_ = measure.bytes_of(
      [](conversion::LayerWriter& layer, int channel) { layer.cell_row(channel, ""); });

  std::uint64_t longest_area_keys = 0;
  std::uint64_t longest_cell_key = 0;
  if (keys == conversion::JoinKeys::written) {
    // Measured with empty codes, so that only the fixed bytes around them count; sizes() adds each
    // record's own code lengths.
    area_keys_ = measure.bytes_of(
        [](conversion::LayerWriter& layer, int channel) { layer.area_keys(channel, "", ""); });
    // The keyed row less the plain row with the same code leaves the bytes of the key alone.
    cell_key_ = measure.bytes_of([](conversion::LayerWriter& layer, int channel) {
      layer.keyed_cell_row(channel, "", 0, 0, "1");
    }) - cell_row_;
    longest_area_keys =
        area_keys_ + conversion::kMeshCodeLength + conversion::kAdministrativeCodeLength;
    longest_cell_key = cell_key_ + conversion::kMeshCodeLength;
  }

  // An item count of 0 still gives one value, as the loop in sizes() runs at least once.
  const std::uint64_t values = static_cast<std::uint64_t>(std::max<std::int16_t>(item_count, 1));
  constexpr std::uint64_t kCells = kCellsPerSide * kCellsPerSide;
  // An upper bound, not an exact size: it counts a separator behind every value, though the last
  // has none. Three values without keys give 3 * (12 + 1) + 2 = 41 bytes for the area row, where
  // 40 is the most it can take. The cell outputs are reckoned with all 100 cells written.
  most_ = {region_block_,
           longest_area_keys + values * (kWidestInteger + area_separator_) + area_row_end_,
           kCells * region_block_,
           kCells * (longest_cell_key + std::max(cell_row_, empty_cell_row_))};
}

// Steps 52 to 63: the mesh corner, by the run's own operations, each checked.
bool RecordSizer::corner_in_box(std::string_view record) const {
  const std::string_view code =
      substring(record, conversion::kMeshCodePosition, conversion::kMeshCodeLength);
  // Positions count from 1 within the mesh code. From "12345678" the latitude takes "12", "5" and
  // "7", the longitude "34", "6" and "8". An error thrown while reading them is caught in sizes().
  const auto digits = [&](std::int32_t position, std::int32_t length) {
    return text_to_number(substring(code, position, length));
  };
  const double latitude = conversion::corner_coordinate(
      conversion::first_level_latitude(text_to_number(conversion::left_part(code, 2))),
      conversion::level_offset(digits(5, 1), steps_.second_level_latitude),
      conversion::level_offset(digits(7, 1), steps_.third_level_latitude));
  const double longitude = conversion::corner_coordinate(
      conversion::first_level_longitude(digits(3, 2)),
      conversion::level_offset(digits(6, 1), steps_.second_level_longitude),
      conversion::level_offset(digits(8, 1), steps_.third_level_longitude));
  return in_box(latitude) && in_box(longitude);
}

std::optional<OutputBytes> RecordSizer::sizes(std::string_view record) const {
  OutputBytes bytes{};
  try {
    // Comes first because the measured region block holds only for corners in the box; outside it
    // coordinates could take another width.
    if (!corner_in_box(record)) return std::nullopt;
    bytes[0] = region_block_;
    // Stays 0 without join keys, so the cell loop needs no case of its own for them.
    std::uint64_t cell_key = 0;
    if (keys_ == conversion::JoinKeys::written) {
      const std::string_view mesh_code =
          substring(record, conversion::kMeshCodePosition, conversion::kMeshCodeLength);
      bytes[1] += area_keys_ + mesh_code.size() + conversion::administrative_code(record).size();
      cell_key = cell_key_ + mesh_code.size();
    }

    // Steps 73 to 82: at least one value, as the loop tests at its end.
    char text[textio::kNumberTextCapacity];
    std::int16_t index = 1;
    do {
      // Rounded as the run rounds, since rounding can change the text's length: 9.5 becomes 10,
      // one digit more than 9.4 gives.
      const std::int32_t value = textio::round_half_even_32(text_to_number(substring(
          record, conversion::area_field_position(index), conversion::kAreaFieldLength)));
      bytes[1] += textio::integer_text(value, text);
      // With three items, values 1 and 2 are followed by a separator and value 3 by the row's end.
      // With no items, the one value gets the row's end at once.
      bytes[1] += index < item_count_ ? area_separator_ : area_row_end_;
      ++index;
    } while (index <= item_count_);

    // Steps 84 to 102.
    for (std::int16_t row = 0; row < kCellsPerSide; ++row) {
      for (std::int16_t column = 0; column < kCellsPerSide; ++column) {
        // The codes lie row by row, one byte each: row 3, column 4 is 34 bytes behind the block's
        // start.
        const std::string_view code = substring(record, row * 10 + cell_block_start_ + column, 1);
        if (!conversion::cell_is_written(code)) continue;
        // Both cell outputs grow together, so each written cell has one region block and one row.
        // With 40 cells left out, 60 of each are counted.
        bytes[2] += region_block_;
        bytes[3] += cell_key + (code.empty() ? empty_cell_row_ : cell_row_);
      }
    }
  } catch (const core::RunError&) {
    // The sums made so far are dropped: a part of a record's size would be no use for placing the
    // output.
    return std::nullopt;
  }
  // A flag the decoding left raised is met by the record's next checked operation.
  if (conversion::raised_exceptions() != 0) return std::nullopt;
  return bytes;
}

}  // namespace zubrik::command_line
