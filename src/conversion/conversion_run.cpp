#include "conversion/conversion_run.h"

#include "conversion/conversion_run_steps.h"

namespace zubrik::conversion {

namespace run_steps {

void ConversionRun::perform() {
  become_current_module();
  ask_questions();
  derive_constants();
  open_mesh_file();
  prepare_area_layer();
  prepare_cell_layer();
  convert_records();
  close_run();
}

// The run makes itself the current module and passes one step end before step 4.
void ConversionRun::become_current_module() {
  position_.module_name = texts::kModuleName;
  step_ends_.pass();
}

void ConversionRun::ask_questions() {
  step(4, [&] { run_.base_name = front_end_.base_name(); });
  step(5, [&] { run_.item_count = front_end_.item_count(); });
}

void ConversionRun::derive_constants() {
  step(6, [&] {
    const Extended start = add(add(multiply(add(run_.item_count, 1), 7), 18), 1);
    run_.cell_block_start = round_half_even_16(Number{store(start), Precision::double_precision});
  });
  step(7, [&] { run_.steps.second_level_latitude = one_twelfth(); });
  step(8, [&] { run_.steps.second_level_longitude = one_eighth(); });
  step(9, [&] { run_.steps.third_level_latitude = tenth_of(run_.steps.second_level_latitude); });
  step(10, [&] { run_.steps.third_level_longitude = tenth_of(run_.steps.second_level_longitude); });
  step(11, [&] { run_.steps.cell_latitude = tenth_of(run_.steps.third_level_latitude); });
  step(12, [&] { run_.steps.cell_longitude = tenth_of(run_.steps.third_level_longitude); });
}

void ConversionRun::open_mesh_file() {
  step(14,
       [&] { front_end_.show_progress_line(run_.base_name + std::string(texts::kOpeningInput)); });
  step(15, [&] { channels_.open(kMeshFile, run_.base_name + ".txt", ChannelMode::input); });
  step(16, [&] { channels_.read_line(kMeshFile, run_.current_record); });  // the header line
}

void ConversionRun::prepare_area_layer() {
  step(18, [&] {
    front_end_.show_progress_line(run_.base_name + std::string(texts::kPreparingLayers));
  });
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

void ConversionRun::prepare_cell_layer() {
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

void ConversionRun::convert_records() {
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

// The record's cells were counted as they were written, without a test of their own.
void ConversionRun::count_record() {
  ++progress_->records;
  progress_->cells += cells_written_;
  cells_written_ = 0;
  if (progress_->records % RunProgress::kRecordsBetweenReports == 0) progress_->report();
}

// Steps 52 to 63.
void ConversionRun::read_mesh_corner() {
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
  step(58,
       [&] { run_.second_level_longitude_offset = offset(6, run_.steps.second_level_longitude); });
  step(59, [&] { run_.third_level_latitude_offset = offset(7, run_.steps.third_level_latitude); });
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
void ConversionRun::compute_geometry() {
  geometry_computed_ =
      geometry_path_ == GeometryPath::computed_per_record &&
      compute_record_geometry(run_.corner_longitude, run_.corner_latitude, run_.steps, geometry_);
  flags_tested_at_ = calls_outside();
}

// Code other than the program's own that the run has called so far: the window's at
// message checks, the host's in writes. It may leave a floating-point flag raised.
std::uint64_t ConversionRun::calls_outside() const {
  return step_ends_.calls_outside() + channels_.host_writes();
}

// The offset of the one-digit part at `digit_position` of the mesh code.
double ConversionRun::offset(std::int32_t digit_position, double level_step) {
  return level_offset(digits(substring(run_.mesh_code, digit_position, 1)), level_step);
}

void ConversionRun::write_mesh_square() {
  step(65, [&] { layer_.region_line(kAreaMif); });
  step(66, [&] { layer_.point_count_line(kAreaMif); });
  write_ring(kAreaMif, 67,
             {run_.corner_longitude, run_.corner_latitude, run_.steps.third_level_longitude,
              run_.steps.third_level_latitude, geometry_.square_east, geometry_.square_north});
}

// Whether the record's geometry still serves the step about to use it. Its values are
// the steps' own, but the flags are sticky: one raised since they were computed (by a
// window procedure at a message check, by the host in a write, by the area fields'
// decoding) would be met by the step's first check. So where something may have raised
// one since the flags were last tested, the step tests them, and where one is raised
// the checked steps take over for the rest of the record and meet it where they would.
bool ConversionRun::geometry_serves() {
  if (geometry_computed_ && flags_tested_at_ != calls_outside()) {
    flags_tested_at_ = calls_outside();
    if (raised_exceptions() != 0) geometry_computed_ = false;
  }
  return geometry_computed_;
}

// A square's vertex, as square_vertex gives it: the south-west corner and the closing
// vertex need no operation, so they test nothing either.
Point ConversionRun::vertex(const Square& square, Vertex vertex) {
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
void ConversionRun::write_ring(int channel, std::uint16_t first_step, const Square& square) {
  for (std::size_t i = 0; i < kRing.size(); ++i) {
    step(static_cast<std::uint16_t>(first_step + i), [&] {
      const Point vertex = this->vertex(square, kRing[i]);
      layer_.coordinate_line(channel, vertex.longitude, vertex.latitude);
    });
  }
}

void ConversionRun::write_area_row() {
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
std::int32_t ConversionRun::area_field(std::int16_t item_index) {
  const std::int32_t position = round_half_away_32(area_field_position(item_index));
  return round_half_even_32(
      text_to_number(substring(run_.current_record, position, kAreaFieldLength)));
}

void ConversionRun::write_cells() {
  step(84, [&] { run_.index = 0; });
  begin_row();
  write_remaining_cells();
}

// Steps 85 and 86.
void ConversionRun::begin_row() {
  step(85, [&] { run_.row_latitude = row_latitude(); });
  step(86, [&] { run_.column_index = 0; });
}

// Steps 88 to 102 from the cell at run_.index and run_.column_index on, to the record's
// last cell: the loops of steps 101 and 102 entered where that cell is.
void ConversionRun::write_remaining_cells() {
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
void ConversionRun::write_cell() {
  step(91, [&] {
    if (keyed()) {
      layer_.keyed_cell_row(kCellMid, run_.mesh_code, run_.index, run_.column_index,
                            run_.cell_code);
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
double ConversionRun::row_latitude() {
  if (geometry_serves()) return geometry_.row_south[static_cast<std::size_t>(run_.index)];
  return cell_edge(run_.steps.cell_latitude, run_.index, run_.corner_latitude);
}

// Step 92.
double ConversionRun::cell_longitude() {
  if (geometry_serves()) return geometry_.column_west[static_cast<std::size_t>(run_.column_index)];
  return cell_edge(run_.steps.cell_longitude, run_.column_index, run_.corner_longitude);
}

void ConversionRun::close_run() {
  step(106, [&] { run_.closing_answer = front_end_.closing_answer(); });
  position_.step = 107;  // the end: the program start performs the run end
}

}  // namespace run_steps

void conversion_run(RunContext& context) { run_steps::ConversionRun(context).perform(); }

}  // namespace zubrik::conversion
