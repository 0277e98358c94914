#include "conversion/conversion_run.h"

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "conversion/bounded_byte_string.h"
#include "conversion/coordinate_texts.h"
#include "conversion/extended_arithmetic.h"
#include "conversion/formed_record.h"
#include "conversion/layer_writer.h"
#include "conversion/mesh_corner.h"
#include "conversion/mesh_geometry.h"
#include "conversion/mesh_record.h"
#include "conversion/record_geometry.h"
#include "core/error_numbers.h"
#include "core/program_texts.h"
#include "core/run_error.h"
#include "textio/formed_items.h"
#include "textio/number_reading.h"

namespace zubrik::conversion {

namespace errors = core::errors;

namespace {

namespace texts = core::texts;
using textio::ChannelMode;
using textio::Number;
using textio::Precision;
using textio::round_half_away_32;
using textio::round_half_even_16;
using textio::round_half_even_32;
using textio::text_to_number;

// The channels and what they hold.
constexpr int kMeshFile = 1;  // base name + ".txt", read
constexpr int kAreaMif = 2;   // base name + ".mif"
constexpr int kAreaMid = 4;   // base name + ".mid"
constexpr int kCellMif = 6;   // base name + "_2.mif"
constexpr int kCellMid = 8;   // base name + "_2.mid"

constexpr std::int16_t kLastCellIndex = 9;  // rows and columns 0 to 9

constexpr std::array<Vertex, 5> kRing{Vertex::south_west, Vertex::south_east, Vertex::north_east,
                                      Vertex::north_west, Vertex::closing};

// The items of a record formed in one go, with the steps that print them one at a time.
constexpr RegionBlockLayout kMeshSquareItems = region_block_layout({65, 66, 67});
constexpr RegionBlockLayout kCellSquareItems = region_block_layout({93, 94, 95});
constexpr std::array<textio::HeldItem, 1> kCellRowItem{{{0, 91}}};
constexpr AreaRowSteps kAreaRowSteps{76, 78, 80};

// The step ends of a record's parts, passed at once where its items are formed in one go.
constexpr std::uint32_t kMeshCornerStepEnds = 9;        // 52 to 63
constexpr std::uint32_t kMeshSquareStepEnds = 7;        // 65 to 71
constexpr std::uint32_t kAreaRowStepEnds = 1;           // 73, and 7 for each item (75 to 82)
constexpr std::uint32_t kAreaItemStepEnds = 7;
constexpr std::uint32_t kCellsStepEnds = 1;             // 84
constexpr std::uint32_t kRowStartStepEnds = 2;          // 85 and 86
constexpr std::uint32_t kRowEndStepEnds = 1;            // 102
constexpr std::uint32_t kCellStartStepEnds = 2;         // 88 and 90
constexpr std::uint32_t kWrittenCellStepEnds = 10;      // 91 to 100
constexpr std::uint32_t kCellEndStepEnds = 1;           // 101

// What forming records in one go keeps from one record to the next: the coordinate texts
// of recent edges, and room for an area row.
struct RecordForming {
  RecordForming(std::int16_t item_count, JoinKeys keys)
      : area_row(item_count, kAreaRowSteps, keys) {}
  AxisTextCache longitudes;
  AxisTextCache latitudes;
  AreaRow area_row;
};

// The run's own record: everything the steps read and write, and nothing else.
struct RunRecord {
  std::string base_name;
  std::int16_t item_count = 0;
  std::int16_t cell_block_start = 0;  // 7 x item count + 26
  StepConstants steps;
  std::string current_record;                    // the header line, then one mesh record a pass
  BoundedByteString<kMeshCodeLength> mesh_code;  // a copy: the next line overwrites the record
  double first_level_latitude = 0;
  double first_level_longitude = 0;
  double second_level_latitude_offset = 0;
  double second_level_longitude_offset = 0;
  double third_level_latitude_offset = 0;
  double third_level_longitude_offset = 0;
  double corner_latitude = 0;   // Y
  double corner_longitude = 0;  // X
  std::int32_t area_value = 0;
  std::int16_t index = 0;  // the item index in 26-28 and 73-82, the row index in 84-102
  std::int16_t first_loop_limit = 0;
  std::int16_t second_loop_limit = 0;
  std::int16_t column_index = 0;
  double row_latitude = 0;
  double cell_longitude = 0;
  BoundedByteString<1> cell_code;
  std::string closing_answer;
};

// A counted loop's closing step: a 16-bit signed addition.
std::int16_t next_index(std::int16_t index) {
  if (index == INT16_MAX) core::raise_run_error(errors::kOverflow, core::Detail::loop_counter);
  return static_cast<std::int16_t>(index + 1);
}

class ConversionRun {
 public:
  explicit ConversionRun(RunContext& context)
      : front_end_(context.front_end),
        step_ends_(context.front_end.step_ends()),
        channels_(context.channels),
        position_(context.position),
        progress_(context.progress),
        layer_(context.channels, context.datum, context.keys),
        keys_(context.keys),
        geometry_path_(context.geometry_path),
        record_path_(context.record_path) {
    channels_.record_steps_of(position_);  // held-back output is reported at its own step
  }

  void perform() {
    become_current_module();
    ask_questions();
    derive_constants();
    open_mesh_file();
    prepare_area_layer();
    prepare_cell_layer();
    convert_records();
    close_run();
  }

 private:
  template <typename Body>
  void step(std::uint16_t number, Body&& body) {
    position_.step = number;
    body();
    step_ends_.pass();
  }
  void pass_step(std::uint16_t number) {
    step(number, [] {});
  }

  // The run makes itself the current module and passes one step end before step 4.
  void become_current_module() {
    position_.module_name = texts::kModuleName;
    step_ends_.pass();
  }

  void ask_questions() {
    step(4, [&] { run_.base_name = front_end_.base_name(); });
    step(5, [&] { run_.item_count = front_end_.item_count(); });
  }

  void derive_constants() {
    step(6, [&] {
      const Extended start = add(add(multiply(add(run_.item_count, 1), 7), 18), 1);
      run_.cell_block_start = round_half_even_16(Number{store(start), Precision::double_precision});
    });
    step(7, [&] { run_.steps.second_level_latitude = one_twelfth(); });
    step(8, [&] { run_.steps.second_level_longitude = one_eighth(); });
    step(9, [&] { run_.steps.third_level_latitude = tenth_of(run_.steps.second_level_latitude); });
    step(10,
         [&] { run_.steps.third_level_longitude = tenth_of(run_.steps.second_level_longitude); });
    step(11, [&] { run_.steps.cell_latitude = tenth_of(run_.steps.third_level_latitude); });
    step(12, [&] { run_.steps.cell_longitude = tenth_of(run_.steps.third_level_longitude); });
  }

  void open_mesh_file() {
    step(14, [&] { front_end_.show_progress_line(run_.base_name + std::string(texts::kOpeningInput)); });
    step(15, [&] { channels_.open(kMeshFile, run_.base_name + ".txt", ChannelMode::input); });
    step(16, [&] { channels_.read_line(kMeshFile, run_.current_record); });  // the header line
  }

  void prepare_area_layer() {
    step(18, [&] { front_end_.show_progress_line(run_.base_name + std::string(texts::kPreparingLayers)); });
    step(19, [&] { channels_.open(kAreaMif, run_.base_name + ".mif", ChannelMode::output); });
    step(20, [&] { layer_.version_line(kAreaMif); });
    step(21, [&] { layer_.charset_line(kAreaMif); });
    step(22, [&] { layer_.delimiter_line(kAreaMif); });
    step(23, [&] { layer_.coordinate_system_line(kAreaMif); });
    step(24, [&] { layer_.columns_keyword(kAreaMif); });
    step(25, [&] { layer_.column_count(kAreaMif, run_.item_count); });
    step(26, [&] {
      run_.index = 1;
      run_.first_loop_limit = run_.item_count;
    });
    do {
      step(27, [&] {
        // The key columns come first, with item 1's line, at its step.
        if (keyed() && run_.index == 1) layer_.area_key_column_lines(kAreaMif);
        layer_.area_column_line(kAreaMif, run_.index);
      });
      step(28, [&] { run_.index = next_index(run_.index); });
    } while (run_.index <= run_.first_loop_limit);
    step(29, [&] { layer_.data_line(kAreaMif); });
    step(30, [&] { layer_.empty_line(kAreaMif); });
    step(34, [&] { channels_.open(kAreaMid, run_.base_name + ".mid", ChannelMode::output); });
  }

  void prepare_cell_layer() {
    step(36, [&] { channels_.open(kCellMif, run_.base_name + "_2.mif", ChannelMode::output); });
    step(37, [&] { layer_.version_line(kCellMif); });
    step(38, [&] { layer_.charset_line(kCellMif); });
    step(39, [&] { layer_.delimiter_line(kCellMif); });
    step(40, [&] { layer_.coordinate_system_line(kCellMif); });
    step(41, [&] { layer_.cell_columns_line(kCellMif); });
    step(42, [&] { layer_.cell_column_line(kCellMif); });
    step(43, [&] { layer_.data_line(kCellMif); });
    step(44, [&] { layer_.empty_line(kCellMif); });
    step(47, [&] { channels_.open(kCellMid, run_.base_name + "_2.mid", ChannelMode::output); });
  }

  void convert_records() {
    step(49, [&] { front_end_.show_progress_line(texts::kProcessing); });
    prepare_forming();
    // Step 105 jumps back to the end-of-file test itself, past the point where 50 becomes
    // the current step: on later passes the test runs as step 105.
    position_.step = 50;
    for (;;) {
      const bool at_end = channels_.at_end(kMeshFile);
      step_ends_.pass();
      if (at_end) return;  // on to step 106
      step(51, [&] { channels_.read_line(kMeshFile, run_.current_record); });
      std::uint32_t step_ends = 0;  // not yet passed
      if (!compute_corner_at_once(step_ends)) read_mesh_corner();
      compute_geometry();
      const AxisTexts* longitudes = nullptr;
      const AxisTexts* latitudes = nullptr;
      if (formable(longitudes, latitudes)) {
        form_record(*longitudes, *latitudes, step_ends);
        if (progress_ != nullptr) count_record();
        position_.step = 105;
        step_ends_.pass_at_once(step_ends + 1);
        continue;
      }
      pass_step_ends(step_ends, 63);
      write_mesh_square();
      write_area_row();
      write_cells();
      if (progress_ != nullptr) count_record();
      pass_step(105);
    }
  }

  bool keyed() const { return keys_ == JoinKeys::written; }

  /* ==== records formed in one go ==== */

  // Whether records may be formed in one go in this run: buffered channels, message checks
  // that call nothing outside the program (so that passing step ends at once changes
  // nothing but when a stop is seen), the record geometry computed, at least one area item.
  void prepare_forming() {
    if (record_path_ != RecordPath::formed_in_one_go || !channels_.buffered() ||
        step_ends_.checks() != core::StepEnds::Checks::stay_within_the_program ||
        geometry_path_ != GeometryPath::computed_per_record || run_.item_count < 1) {
      return;
    }
    forming_.reset(new (std::nothrow) RecordForming(run_.item_count, keys_));
  }

  // Whether the current record is formed in one go: its geometry computed with no flag
  // raised, every area field a plain whole number, every coordinate text 13 bytes. Else
  // its steps convert it, and raise what it raises at the step that raises it. Decided
  // before any of its items is written.
  bool formable(const AxisTexts*& longitudes, const AxisTexts*& latitudes) {
    if (!forming_ || !geometry_computed_) return false;
    longitudes = forming_->longitudes.texts_of(longitudes_of(run_.corner_longitude, geometry_));
    latitudes = forming_->latitudes.texts_of(latitudes_of(run_.corner_latitude, geometry_));
    return longitudes != nullptr && latitudes != nullptr &&
           forming_->area_row.form(run_.current_record);
  }

  // Steps 52 to 63 of a record whose mesh code is eight digits, computed at once
  // (conversion/mesh_corner.h) where records are formed in one go, their step ends counted
  // into `step_ends`; false where the steps compute them.
  bool compute_corner_at_once(std::uint32_t& step_ends) {
    if (!forming_) return false;
    const std::string_view code =
        substring(run_.current_record, kMeshCodePosition, kMeshCodeLength);
    MeshCorner corner;
    if (!compute_mesh_corner(code, run_.steps, corner)) return false;
    run_.mesh_code = code;
    run_.first_level_latitude = corner.first_level_latitude;
    run_.first_level_longitude = corner.first_level_longitude;
    run_.second_level_latitude_offset = corner.second_level_latitude_offset;
    run_.second_level_longitude_offset = corner.second_level_longitude_offset;
    run_.third_level_latitude_offset = corner.third_level_latitude_offset;
    run_.third_level_longitude_offset = corner.third_level_longitude_offset;
    run_.corner_latitude = corner.latitude;
    run_.corner_longitude = corner.longitude;
    step_ends += kMeshCornerStepEnds;
    return true;
  }

  // Steps 65 to 102 of a formed record, counting into `step_ends` the step ends not yet
  // passed (none once the steps have taken over the rest of the record). A part whose
  // items would make a buffer be written (or not fit at all) goes through its steps, which
  // write the buffer at the item that does not fit: the host then sees the same requests as
  // from the steps alone, and a refusal raises at the same item. Once the host has been
  // called, the rest of the record is formed only where no floating-point flag came back
  // from it and the geometry still serves; else the steps carry on and meet the flag.
  void form_record(const AxisTexts& longitudes, const AxisTexts& latitudes,
                   std::uint32_t& step_ends) {
    textio::OpenFile& area_layer = channels_.output_channel(kAreaMif);
    if (textio::has_room(area_layer, kRegionBlockBytes, kRegionBlockItems)) {
      form_region_block(textio::free_bytes(area_layer), longitudes.corner, longitudes.square_far,
                        latitudes.corner, latitudes.square_far);
      textio::hold_formed(area_layer, kMeshSquareItems, kRegionBlockBytes);
      step_ends += kMeshSquareStepEnds;
    } else {
      pass_step_ends(step_ends, 63);
      write_mesh_square();
      if (!forming_goes_on()) {
        write_area_row();
        write_cells();
        return;
      }
    }

    const AreaRow& row = forming_->area_row;
    textio::OpenFile& area_rows = channels_.output_channel(kAreaMid);
    if (textio::has_room(area_rows, row.bytes().size(), row.items().size())) {
      textio::hold_copy(area_rows, row.bytes(), row.items());
      step_ends += kAreaRowStepEnds + kAreaItemStepEnds * static_cast<std::uint32_t>(run_.item_count);
    } else {
      pass_step_ends(step_ends, 71);
      write_area_row();
      if (!forming_goes_on()) {
        write_cells();
        return;
      }
    }

    form_cells(longitudes, latitudes, step_ends);
  }

  // Steps 84 to 102 of a formed record, counting their step ends into `step_ends`; false
  // when the steps took over the rest of the record, its step ends passed.
  bool form_cells(const AxisTexts& longitudes, const AxisTexts& latitudes,
                  std::uint32_t& step_ends) {
    textio::OpenFile& cell_layer = channels_.output_channel(kCellMif);
    textio::OpenFile& cell_rows = channels_.output_channel(kCellMid);
    const std::string_view record = run_.current_record;
    const std::string_view mesh_code = run_.mesh_code;
    const std::size_t key_length = keyed() ? cell_key_length(mesh_code) : 0;
    // Cell k of the record is at byte cell_block_start + k, counted from 1; a record may end
    // before its last cells, whose codes are then empty.
    const auto first_cell = static_cast<std::size_t>(run_.cell_block_start - 1);
    const auto code_of = [&](std::size_t cell) {
      const std::size_t at = first_cell + cell;
      return at < record.size() ? record.substr(at, 1) : std::string_view();
    };
    // Kept here while the cells are formed: the compiler keeps them in registers.
    std::uint32_t ends = step_ends + kCellsStepEnds;
    std::uint64_t cells = 0;
    textio::FormingBuffer blocks(cell_layer);
    textio::FormingBuffer rows(cell_rows);
    for (int row = 0; row < kCellsPerSide; ++row) {
      ends += kRowStartStepEnds;
      // The row's written cells, found first without a branch on their codes.
      std::array<std::uint8_t, kCellsPerSide> written_columns;
      int written = 0;
      for (int column = 0; column < kCellsPerSide; ++column) {
        written_columns[static_cast<std::size_t>(written)] = static_cast<std::uint8_t>(column);
        written += cell_is_written(code_of(static_cast<std::size_t>(row * kCellsPerSide + column)));
      }
      // The row's latitudes, copied out of the texts: as far as the compiler knows the
      // stores of the blocks could change texts in memory, not these.
      const CoordinateText south = latitudes.cell_near[row];
      const CoordinateText north = latitudes.cell_far[row];
      int done = 0;  // columns whose step ends are counted
      for (int i = 0; i < written; ++i) {
        const int column = written_columns[static_cast<std::size_t>(i)];
        const std::string_view code = code_of(static_cast<std::size_t>(row * kCellsPerSide + column));
        // The sea cells before it: steps 88, 90 and 101 each.
        ends += static_cast<std::uint32_t>(column - done) * (kCellStartStepEnds + kCellEndStepEnds);
        done = column + 1;
        if (rows.has_room(key_length + cell_row_length(code), kCellRowItem.size()) &&
            blocks.has_room(kRegionBlockBytes, kRegionBlockItems)) {
          rows.hold(kCellRowItem, keyed() ? form_keyed_cell_row(rows.free_bytes(), mesh_code, row,
                                                                column, code)
                                          : form_cell_row(rows.free_bytes(), code));
          form_region_block(blocks.free_bytes(), longitudes.cell_near[column],
                            longitudes.cell_far[column], south, north);
          blocks.hold(kCellSquareItems, kRegionBlockBytes);
          ++cells;
          ends += kCellStartStepEnds + kWrittenCellStepEnds + kCellEndStepEnds;
          continue;
        }
        // This cell's items make a buffer be written: its steps write them.
        ends += kCellStartStepEnds;
        blocks.give_back();
        rows.give_back();
        cells_written_ += cells;
        cells = 0;
        if (!write_cell_by_its_steps(row, column, code, ends)) {
          step_ends = ends;  // none: all passed
          return false;
        }
        blocks.take_back();
        rows.take_back();
        ends += kCellEndStepEnds;
      }
      ends += static_cast<std::uint32_t>(kCellsPerSide - done) * (kCellStartStepEnds + kCellEndStepEnds);
      ends += kRowEndStepEnds;
    }
    blocks.give_back();
    rows.give_back();
    cells_written_ += cells;
    step_ends = ends;
    return true;
  }

  // Steps 91 to 100 of a cell whose items make a buffer be written: its steps write them,
  // in the state the steps before would have left, after the step ends counted so far.
  // False when the steps took over the rest of the record, its step ends passed.
  bool write_cell_by_its_steps(int row, int column, std::string_view code,
                               std::uint32_t& step_ends) {
    pass_step_ends(step_ends, 90);
    run_.index = static_cast<std::int16_t>(row);
    run_.column_index = static_cast<std::int16_t>(column);
    run_.row_latitude = geometry_.row_south[static_cast<std::size_t>(row)];
    run_.cell_code = code;
    write_cell();
    if (forming_goes_on()) return true;
    step(101, [&] { run_.column_index = next_index(run_.column_index); });
    write_remaining_cells();
    return false;
  }

  // The step ends counted so far, passed at once with `last_step` current: a stop seen
  // there ends the run as at that step's end.
  void pass_step_ends(std::uint32_t& step_ends, std::uint16_t last_step) {
    position_.step = last_step;
    step_ends_.pass_at_once(step_ends);
    step_ends = 0;
  }

  // After the steps wrote part of a formed record: whether the rest may still be formed.
  // Not where the checked steps took over from the record's geometry; and a flag raised by
  // the host since the flags were last tested is left for the steps to meet.
  bool forming_goes_on() {
    if (!geometry_computed_) return false;
    if (flags_tested_at_ != calls_outside()) {
      if (raised_exceptions() != 0) return false;
      flags_tested_at_ = calls_outside();
    }
    return true;
  }

  // The record's cells were counted as they were written, without a test of their own.
  void count_record() {
    ++progress_->records;
    progress_->cells += cells_written_;
    cells_written_ = 0;
    if (progress_->records % RunProgress::kRecordsBetweenReports == 0) progress_->report();
  }

  // Steps 52 to 63.
  void read_mesh_corner() {
    step(52, [&] {
      run_.mesh_code = substring(run_.current_record, kMeshCodePosition, kMeshCodeLength);
    });
    step(55, [&] {
      run_.first_level_latitude = first_level_latitude(digits(left_part(run_.mesh_code, 2)));
    });
    step(56, [&] {
      run_.first_level_longitude = first_level_longitude(digits(substring(run_.mesh_code, 3, 2)));
    });
    step(57,
         [&] { run_.second_level_latitude_offset = offset(5, run_.steps.second_level_latitude); });
    step(58, [&] {
      run_.second_level_longitude_offset = offset(6, run_.steps.second_level_longitude);
    });
    step(59,
         [&] { run_.third_level_latitude_offset = offset(7, run_.steps.third_level_latitude); });
    step(60,
         [&] { run_.third_level_longitude_offset = offset(8, run_.steps.third_level_longitude); });
    step(62, [&] {
      run_.corner_latitude =
          corner_coordinate(run_.first_level_latitude, run_.second_level_latitude_offset,
                            run_.third_level_latitude_offset);
    });
    step(63, [&] {
      run_.corner_longitude =
          corner_coordinate(run_.first_level_longitude, run_.second_level_longitude_offset,
                            run_.third_level_longitude_offset);
    });
  }

  // The record's edges at once, unless the context asks for the checked steps alone or
  // an operation of them raised a flag: then the steps compute them as they go, and the
  // error comes at its own step.
  void compute_geometry() {
    geometry_computed_ = geometry_path_ == GeometryPath::computed_per_record &&
                         compute_record_geometry(run_.corner_longitude, run_.corner_latitude,
                                                 run_.steps, geometry_);
    flags_tested_at_ = calls_outside();
  }

  // Code other than the program's own that the run has called so far: the window's at
  // message checks, the host's in writes. It may leave a floating-point flag raised.
  std::uint64_t calls_outside() const {
    return step_ends_.calls_outside() + channels_.host_writes();
  }

  static Number digits(std::string_view text) { return text_to_number(text); }

  // The offset of the one-digit part at `digit_position` of the mesh code.
  double offset(std::int32_t digit_position, double level_step) {
    return level_offset(digits(substring(run_.mesh_code, digit_position, 1)), level_step);
  }

  void write_mesh_square() {
    step(65, [&] { layer_.region_line(kAreaMif); });
    step(66, [&] { layer_.point_count_line(kAreaMif); });
    write_ring(kAreaMif, 67,
               {run_.corner_longitude, run_.corner_latitude, run_.steps.third_level_longitude,
                run_.steps.third_level_latitude, geometry_.square_east, geometry_.square_north});
  }

  // A square as its steps compute it (south-west corner and sides) and, when the record's
  // geometry is computed, its east and north edges from there.
  struct Square {
    double x, y, width, height;
    double east, north;
  };

  // Whether the record's geometry still serves the step about to use it. Its values are
  // the steps' own, but the flags are sticky: one raised since they were computed (by a
  // window procedure at a message check, by the host in a write, by the area fields'
  // decoding) would be met by the step's first check. So where something may have raised
  // one since the flags were last tested, the step tests them, and where one is raised
  // the checked steps take over for the rest of the record and meet it where they would.
  bool geometry_serves() {
    if (geometry_computed_ && flags_tested_at_ != calls_outside()) {
      flags_tested_at_ = calls_outside();
      if (raised_exceptions() != 0) geometry_computed_ = false;
    }
    return geometry_computed_;
  }

  // A square's vertex, as square_vertex gives it: the south-west corner and the closing
  // vertex need no operation, so they test nothing either.
  Point vertex(const Square& square, Vertex vertex) {
    const bool computed = vertex == Vertex::south_west || vertex == Vertex::closing
                              ? geometry_computed_
                              : geometry_serves();
    if (!computed) return square_vertex(square.x, square.y, square.width, square.height, vertex);
    switch (vertex) {
      case Vertex::south_east: return {square.east, square.y};
      case Vertex::north_east: return {square.east, square.north};
      case Vertex::north_west: return {square.x, square.north};
      case Vertex::south_west:
      case Vertex::closing: break;
    }
    return {square.x, square.y};
  }

  // Five coordinate lines, one a step: south-west, south-east, north-east, north-west,
  // south-west again.
  void write_ring(int channel, std::uint16_t first_step, const Square& square) {
    for (std::size_t i = 0; i < kRing.size(); ++i) {
      step(static_cast<std::uint16_t>(first_step + i), [&] {
        const Point vertex = this->vertex(square, kRing[i]);
        layer_.coordinate_line(channel, vertex.longitude, vertex.latitude);
      });
    }
  }

  void write_area_row() {
    step(73, [&] {
      run_.index = 1;
      run_.second_loop_limit = run_.item_count;
    });
    do {
      step(75, [&] { run_.area_value = area_field(run_.index); });
      step(76, [&] {
        if (keyed() && run_.index == 1) {  // the row's keys, with its first value
          layer_.area_keys(kAreaMid, run_.mesh_code, administrative_code(run_.current_record));
        }
        layer_.area_value(kAreaMid, run_.area_value);
      });
      bool another_value = false;
      step(77, [&] { another_value = run_.index < run_.item_count; });
      if (another_value) {
        step(78, [&] { layer_.area_value_separator(kAreaMid); });
        pass_step(79);
      } else {
        pass_step(79);
        step(80, [&] { layer_.end_of_area_row(kAreaMid); });
      }
      pass_step(81);
      step(82, [&] { run_.index = next_index(run_.index); });
    } while (run_.index <= run_.second_loop_limit);
    flags_tested_at_ = kFlagsUntested;  // the decoding's arithmetic is the program's own
  }

  // The area field of item i, rounded half-even to 32 bits.
  std::int32_t area_field(std::int16_t item_index) {
    const std::int32_t position = round_half_away_32(area_field_position(item_index));
    return round_half_even_32(
        text_to_number(substring(run_.current_record, position, kAreaFieldLength)));
  }

  void write_cells() {
    step(84, [&] { run_.index = 0; });
    begin_row();
    write_remaining_cells();
  }

  // Steps 85 and 86.
  void begin_row() {
    step(85, [&] { run_.row_latitude = row_latitude(); });
    step(86, [&] { run_.column_index = 0; });
  }

  // Steps 88 to 102 from the cell at run_.index and run_.column_index on, to the record's
  // last cell: the loops of steps 101 and 102 entered where that cell is.
  void write_remaining_cells() {
    for (;;) {
      while (run_.column_index <= kLastCellIndex) {
        step(88, [&] {
          const std::int32_t position =
              round_half_away_32(run_.index * 10 + run_.cell_block_start + run_.column_index);
          run_.cell_code = substring(run_.current_record, position, 1);
        });
        bool written = false;
        step(90, [&] { written = cell_is_written(run_.cell_code); });
        if (written) write_cell();
        step(101, [&] { run_.column_index = next_index(run_.column_index); });
      }
      step(102, [&] { run_.index = next_index(run_.index); });
      if (run_.index > kLastCellIndex) return;
      begin_row();
    }
  }

  // The cell's row on channel 8 comes before its square on channel 6.
  void write_cell() {
    step(91, [&] {
      if (keyed()) {
        layer_.keyed_cell_row(kCellMid, run_.mesh_code, run_.index, run_.column_index, run_.cell_code);
      } else {
        layer_.cell_row(kCellMid, run_.cell_code);
      }
    });
    ++cells_written_;
    step(92, [&] { run_.cell_longitude = cell_longitude(); });
    step(93, [&] { layer_.region_line(kCellMif); });
    step(94, [&] { layer_.point_count_line(kCellMif); });
    const auto row = static_cast<std::size_t>(run_.index);
    const auto column = static_cast<std::size_t>(run_.column_index);
    write_ring(kCellMif, 95,
               {run_.cell_longitude, run_.row_latitude, run_.steps.cell_longitude,
                run_.steps.cell_latitude, geometry_.column_east[column], geometry_.row_north[row]});
    pass_step(100);
  }

  // Step 85.
  double row_latitude() {
    if (geometry_serves()) return geometry_.row_south[static_cast<std::size_t>(run_.index)];
    return cell_edge(run_.steps.cell_latitude, run_.index, run_.corner_latitude);
  }

  // Step 92.
  double cell_longitude() {
    if (geometry_serves()) return geometry_.column_west[static_cast<std::size_t>(run_.column_index)];
    return cell_edge(run_.steps.cell_longitude, run_.column_index, run_.corner_longitude);
  }

  void close_run() {
    step(106, [&] { run_.closing_answer = front_end_.closing_answer(); });
    position_.step = 107;  // the end: the program start performs the run end
  }

  RunFrontEnd& front_end_;
  core::StepEnds& step_ends_;
  textio::ChannelTable& channels_;
  core::RunPosition& position_;
  RunProgress* progress_;
  LayerWriter layer_;
  const JoinKeys keys_;
  RunRecord run_;
  const GeometryPath geometry_path_;
  const RecordPath record_path_;
  std::unique_ptr<RecordForming> forming_;  // where records are formed in one go
  RecordGeometry geometry_;         // of the current record, when computed
  bool geometry_computed_ = false;  // else its steps compute and check every edge
  // calls_outside() when the flags were last tested, or kFlagsUntested.
  static constexpr std::uint64_t kFlagsUntested = UINT64_MAX;
  std::uint64_t flags_tested_at_ = kFlagsUntested;
  std::uint64_t cells_written_ = 0;  // of the current record, for the progress
};

}  // namespace

void conversion_run(RunContext& context) { ConversionRun(context).perform(); }

}  // namespace zubrik::conversion
