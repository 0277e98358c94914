// The records formed in one go: each part of a record written straight into the buffers
// where its items fit, else handed to the steps that write it one item at a time.
#include "conversion/conversion_run_steps.h"

namespace zubrik::conversion::run_steps {

// Whether records may be formed in one go in this run: buffered channels, message checks
// that call nothing outside the program (so that passing step ends at once changes
// nothing but when a stop is seen), the record geometry computed, at least one area item.
void ConversionRun::prepare_forming() {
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
bool ConversionRun::formable(const AxisTexts*& longitudes, const AxisTexts*& latitudes) {
  if (!forming_ || !geometry_computed_) return false;
  longitudes = forming_->longitudes.texts_of(longitudes_of(run_.corner_longitude, geometry_));
  latitudes = forming_->latitudes.texts_of(latitudes_of(run_.corner_latitude, geometry_));
  return longitudes != nullptr && latitudes != nullptr &&
         forming_->area_row.form(run_.current_record);
}

// Steps 52 to 63 of a record whose mesh code is eight digits, computed at once
// (conversion/mesh_corner.h) where records are formed in one go, their step ends counted
// into `step_ends`; false where the steps compute them.
bool ConversionRun::compute_corner_at_once(std::uint32_t& step_ends) {
  if (!forming_) return false;
  const std::string_view code = substring(run_.current_record, kMeshCodePosition, kMeshCodeLength);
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
void ConversionRun::form_record(const AxisTexts& longitudes, const AxisTexts& latitudes,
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
bool ConversionRun::form_cells(const AxisTexts& longitudes, const AxisTexts& latitudes,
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
        rows.hold(kCellRowItem,
                  keyed() ? form_keyed_cell_row(rows.free_bytes(), mesh_code, row, column, code)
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
    ends +=
        static_cast<std::uint32_t>(kCellsPerSide - done) * (kCellStartStepEnds + kCellEndStepEnds);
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
bool ConversionRun::write_cell_by_its_steps(int row, int column, std::string_view code,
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
void ConversionRun::pass_step_ends(std::uint32_t& step_ends, std::uint16_t last_step) {
  position_.step = last_step;
  step_ends_.pass_at_once(step_ends);
  step_ends = 0;
}

// After the steps wrote part of a formed record: whether the rest may still be formed.
// Not where the checked steps took over from the record's geometry; and a flag raised by
// the host since the flags were last tested is left for the steps to meet.
bool ConversionRun::forming_goes_on() {
  if (!geometry_computed_) return false;
  if (flags_tested_at_ != calls_outside()) {
    if (raised_exceptions() != 0) return false;
    flags_tested_at_ = calls_outside();
  }
  return true;
}

}  // namespace zubrik::conversion::run_steps
