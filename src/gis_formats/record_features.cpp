/*
 * Reads an input record by record and hands each record over as one area feature followed by a
 * feature for each cell whose code passes the written test. RecordConversion holds the whole state
 * of a pass: constants derived once, then per record the line, the mesh code, the corner and the
 * geometry, with the buffers reused from one feature to the next. A record's geometry comes either
 * from one computation of all its edges or, where that one reports failure, from separate steps
 * vertex by vertex. Both ways end in the same ring member, and the step number in the caller's
 * position is kept up along the way.
 */
#include "gis_formats/record_features.h"

#include <array>
#include <cfenv>
#include <string>
#include <vector>

#include "conversion/bounded_byte_string.h"
#include "conversion/extended_arithmetic.h"
#include "conversion/mesh_geometry.h"
#include "conversion/mesh_record.h"
#include "conversion/record_geometry.h"
#include "gis_formats/single_byte_text.h"
#include "gis_formats/written_coordinate.h"
#include "textio/number_reading.h"

namespace zubrik::gis_formats {
namespace {

using conversion::kCellsPerSide;
using conversion::Point;
using conversion::Vertex;
using textio::Number;

constexpr int kInputChannel = 1;
// The index of a vertex here is also its offset from the first step number in checked_ring, so a
// change of order would report errors at other steps. square_ring lists its corners in this same
// order.
constexpr std::array<Vertex, 5> kRingOrder{Vertex::south_west, Vertex::south_east,
                                           Vertex::north_east, Vertex::north_west, Vertex::closing};
constexpr std::size_t kCellKeyLength = conversion::kMeshCodeLength + 2;

// The flags the run's arithmetic checks. What the writer's library leaves raised between
// features is none of the records' doing, so each record, and each checked computation
// after a feature was handed over, starts with them clear, as the run's checked steps
// start after its own.
constexpr int kCheckedFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

class RecordConversion {
 public:
  // The input, layers, position and progress are kept by reference or pointer and must outlive the
  // object. `items` sizes the value list and so must not be negative; with 0 the area features
  // carry no values.
  RecordConversion(const RecordInput& input, std::int16_t items, FeatureLayers& layers,
                   core::RunPosition& position, conversion::RunProgress* progress)
      : input_(input),
        items_(items),
        layers_(layers),
        position_(position),
        progress_(progress),
        values_(static_cast<std::size_t>(items)) {}

  RecordsEnd perform(const std::atomic<bool>& stop) {
    std::feclearexcept(kCheckedFlags);  // the writer's library opening its datasets
    derive_constants();
    at(15, [&] { input_.channels.open(kInputChannel, input_.name, textio::ChannelMode::input); });
    // Read only to move the channel past it: step 51 overwrites record_ with the first record.
    at(16, [&] { input_.channels.read_line(kInputChannel, record_); });  // the header line
    for (bool first = true;; first = false) {
      position_.step = first ? 50 : 105;
      // The end is tested before the stop request, so a stop that arrives during the last record
      // still gives completed.
      if (input_.channels.at_end(kInputChannel)) return RecordsEnd::completed;
      if (stop.load(std::memory_order_relaxed)) return RecordsEnd::stopped;
      convert_record();
    }
  }

 private:
  // The step is set before the body runs, so an exception leaves the number of the failing step in
  // position_. The number stays until the next step replaces it.
  template <typename Body>
  void at(std::uint16_t step, Body&& body) {
    position_.step = step;
    body();
  }

  // Steps 6 to 12, the operations of the run's.
  void derive_constants() {
    using namespace conversion;
    at(6, [&] {
      // With 1 item the block starts at (1 + 1) * 7 + 18 + 1 = 33, with 2 items at 40. The start
      // has to fit 16 bits, which 4677 items still do (32765) and 4678 do not (32772).
      const Extended start = add(add(multiply(add(items_, 1), 7), 18), 1);
      cell_block_start_ =
          textio::round_half_even_16(Number{store(start), textio::Precision::double_precision});
    });
    at(7, [&] { steps_.second_level_latitude = one_twelfth(); });
    at(8, [&] { steps_.second_level_longitude = one_eighth(); });
    // Steps 9 to 12 each take a tenth of a result stored before them, so their order matters.
    at(9, [&] { steps_.third_level_latitude = tenth_of(steps_.second_level_latitude); });
    at(10, [&] { steps_.third_level_longitude = tenth_of(steps_.second_level_longitude); });
    at(11, [&] { steps_.cell_latitude = tenth_of(steps_.third_level_latitude); });
    at(12, [&] { steps_.cell_longitude = tenth_of(steps_.third_level_longitude); });
  }

  void convert_record() {
    std::feclearexcept(kCheckedFlags);
    at(51, [&] { input_.channels.read_line(kInputChannel, record_); });
    read_corner();
    // Takes the corner as computed, not yet rounded to the written decimals; rounding comes last,
    // on finished edges and vertices.
    computed_ = conversion::compute_record_geometry(x_, y_, steps_, geometry_);
    if (computed_) written_edges();
    write_area_feature();
    write_cells();
    // Counted only after the area and all the cells were handed over, so a record that fails part
    // way adds nothing to the progress.
    if (progress_ != nullptr) {
      ++progress_->records;
      progress_->cells += cells_;
      if (progress_->records % conversion::RunProgress::kRecordsBetweenReports == 0) {
        progress_->report();
      }
    }
    cells_ = 0;
  }

  static Number digits(std::string_view text) { return textio::text_to_number(text); }

  // Steps 52 to 63.
  void read_corner() {
    using namespace conversion;
    // Set before the view below is taken, and kept for the whole record: the area feature and each
    // cell key use it again.
    at(52, [&] { mesh_code_ = substring(record_, kMeshCodePosition, kMeshCodeLength); });
    const std::string_view code = mesh_code_;
    double latitude = 0, longitude = 0, offsets[4] = {};
    at(55, [&] { latitude = first_level_latitude(digits(left_part(code, 2))); });
    at(56, [&] { longitude = first_level_longitude(digits(substring(code, 3, 2))); });
    at(57, [&] {
      // Latitude and longitude digits alternate. In 53394611, 53 and 39 give the first level, 4
      // and 6 the second, 1 and 1 the third, with latitude first in each pair.
      offsets[0] = level_offset(digits(substring(code, 5, 1)), steps_.second_level_latitude);
    });
    at(58, [&] {
      offsets[1] = level_offset(digits(substring(code, 6, 1)), steps_.second_level_longitude);
    });
    at(59, [&] {
      offsets[2] = level_offset(digits(substring(code, 7, 1)), steps_.third_level_latitude);
    });
    at(60, [&] {
      offsets[3] = level_offset(digits(substring(code, 8, 1)), steps_.third_level_longitude);
    });
    at(62, [&] { y_ = corner_coordinate(latitude, offsets[0], offsets[2]); });
    at(63, [&] { x_ = corner_coordinate(longitude, offsets[1], offsets[3]); });
  }

  // The record's edges as the MIF writes them, each distinct value once.
  void written_edges() {
    // Takes 2 + 4n conversions for n cells a side, instead of ten for each cell's ring. Squares in
    // one row or column then share the very same doubles.
    square_east_ = written_(geometry_.square_east);
    square_north_ = written_(geometry_.square_north);
    for (int i = 0; i < kCellsPerSide; ++i) {
      row_south_[i] = written_(geometry_.row_south[i]);
      row_north_[i] = written_(geometry_.row_north[i]);
      column_west_[i] = written_(geometry_.column_west[i]);
      column_east_[i] = written_(geometry_.column_east[i]);
    }
  }

  // The ring of the square at (x, y), `width` by `height`, by the checked steps from
  // `first_step` on (the run's 67-71 or 95-99).
  void checked_ring(double x, double y, double width, double height, std::uint16_t first_step) {
    for (std::size_t i = 0; i < kRingOrder.size(); ++i) {
      // Cleared for each vertex, so that a flag left by the failed geometry computation, the
      // writer or the vertex before is not charged to this one.
      std::feclearexcept(kCheckedFlags);
      at(static_cast<std::uint16_t>(first_step + i), [&] {
        const Point vertex = conversion::square_vertex(x, y, width, height, kRingOrder[i]);
        ring_[i] = {written_(vertex.longitude), written_(vertex.latitude)};
      });
    }
  }

  // Expects edges already passed through written_, since it copies them unchanged.
  void square_ring(double west, double south, double east, double north) {
    ring_ = {{{west, south}, {east, south}, {east, north}, {west, north}, {west, south}}};
  }

  // Steps 67-71 and 75; the area feature.
  void write_area_feature() {
    if (computed_) {
      // No separate vertex steps run on this path, so the number of the last of them is set by
      // hand.
      position_.step = 71;
      square_ring(written_(x_), written_(y_), square_east_, square_north_);
    } else {
      checked_ring(x_, y_, steps_.third_level_longitude, steps_.third_level_latitude, 67);
    }
    position_.step = 75;
    for (std::int16_t item = 1; item <= items_; ++item) {
      const std::int32_t field_position =
          textio::round_half_away_32(conversion::area_field_position(item));
      values_[static_cast<std::size_t>(item - 1)] =
          textio::round_half_even_32(textio::text_to_number(
              conversion::substring(record_, field_position, conversion::kAreaFieldLength)));
    }
    // append_as_utf8 only appends, hence the clearing. A byte outside ASCII becomes three, so the
    // text can be longer than its field.
    mesh_text_.clear();
    append_as_utf8(mesh_code_, mesh_text_);
    admin_text_.clear();
    append_as_utf8(conversion::substring(record_, conversion::kAdministrativeCodePosition,
                                         conversion::kAdministrativeCodeLength),
                   admin_text_);
    // The texts, values and ring are built in members that later features overwrite; the ring
    // already changes with this record's first cell.
    layers_.area_feature({mesh_text_, admin_text_, values_, ring_});
  }

  // Steps 84 to 102: every cell whose code is not "F".
  void write_cells() {
    for (std::int16_t row = 0; row < kCellsPerSide; ++row) {
      double south = 0;
      if (computed_) {
        // write_cell uses the south edge only on the checked path; on this one it takes the
        // rounded row_south_ instead.
        south = geometry_.row_south[static_cast<std::size_t>(row)];
      } else {
        std::feclearexcept(kCheckedFlags);
        at(85, [&] { south = conversion::cell_edge(steps_.cell_latitude, row, y_); });
      }
      for (std::int16_t column = 0; column < kCellsPerSide; ++column) {
        std::string_view code;
        at(88, [&] {
          // Rows follow one another ten codes apart. With 1 item the block starts at 33, so row 3,
          // column 4 is read at 3 * 10 + 33 + 4 = 67.
          const std::int32_t code_position =
              textio::round_half_away_32(row * 10 + cell_block_start_ + column);
          code = conversion::substring(record_, code_position, 1);
        });
        position_.step = 90;
        // A skipped cell costs no geometry and is not counted.
        if (!conversion::cell_is_written(code)) continue;
        write_cell(row, column, south, code);
      }
    }
  }

  // Steps 91 to 100: the cell's key and code, and its square.
  void write_cell(std::int16_t row, std::int16_t column, double south, std::string_view code) {
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(column);
    if (computed_) {
      position_.step = 99;
      square_ring(column_west_[c], row_south_[r], column_east_[c], row_north_[r]);
    } else {
      double west = 0;
      // The feature before this one went through the writer, which may have left flags raised.
      std::feclearexcept(kCheckedFlags);
      at(92, [&] { west = conversion::cell_edge(steps_.cell_longitude, column, x_); });
      checked_ring(west, south, steps_.cell_longitude, steps_.cell_latitude, 95);
    }
    cell_key_.clear();
    append_as_utf8(mesh_code_, cell_key_);
    // One digit each for row and column, which holds only for indices up to 9. Mesh 53394611, row
    // 3, column 4 gives 5339461134.
    cell_key_ += static_cast<char>('0' + row);
    cell_key_ += static_cast<char>('0' + column);
    code_text_.clear();
    append_as_utf8(code, code_text_);
    layers_.cell_feature({cell_key_, code_text_, ring_});
    ++cells_;
  }

  const RecordInput& input_;
  const std::int16_t items_;
  FeatureLayers& layers_;
  core::RunPosition& position_;
  conversion::RunProgress* progress_;

  std::int16_t cell_block_start_ = 0;
  conversion::StepConstants steps_;
  std::string record_;
  conversion::BoundedByteString<conversion::kMeshCodeLength> mesh_code_;
  double x_ = 0, y_ = 0;  // the mesh's south-west corner, as computed
  conversion::RecordGeometry geometry_;
  bool computed_ = false;  // else each vertex by the checked steps
  WrittenCoordinates written_;
  double square_east_ = 0, square_north_ = 0;
  // Belong to the current record only while computed_ is true; otherwise they still hold an
  // earlier record's edges, or zeros.
  std::array<double, kCellsPerSide> row_south_{}, row_north_{}, column_west_{}, column_east_{};
  Ring ring_{};
  std::vector<std::int32_t> values_;
  std::string mesh_text_, admin_text_, cell_key_, code_text_;
  // Cells of the current record, added to the progress and reset at its end.
  std::uint64_t cells_ = 0;
};

}  // namespace

// Each call works on a fresh object, so nothing carries over between inputs. `progress` may be
// null, and then nothing is counted or reported.
RecordsEnd convert_records(const RecordInput& input, std::int16_t items, FeatureLayers& layers,
                           core::RunPosition& position, const std::atomic<bool>& stop,
                           conversion::RunProgress* progress) {
  RecordConversion conversion(input, items, layers, position, progress);
  return conversion.perform(stop);
}

}  // namespace zubrik::gis_formats
