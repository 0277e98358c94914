// The conversion run's steps as one class, its record and constants: shared by the two
// files that define its steps (conversion_run.cpp, record_forming.cpp) and by nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "conversion/bounded_byte_string.h"
#include "conversion/conversion_run.h"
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

namespace zubrik::conversion::run_steps {

namespace errors = core::errors;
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
constexpr std::uint32_t kMeshCornerStepEnds = 9;  // 52 to 63
constexpr std::uint32_t kMeshSquareStepEnds = 7;  // 65 to 71
constexpr std::uint32_t kAreaRowStepEnds = 1;     // 73, and 7 for each item (75 to 82)
constexpr std::uint32_t kAreaItemStepEnds = 7;
constexpr std::uint32_t kCellsStepEnds = 1;         // 84
constexpr std::uint32_t kRowStartStepEnds = 2;      // 85 and 86
constexpr std::uint32_t kRowEndStepEnds = 1;        // 102
constexpr std::uint32_t kCellStartStepEnds = 2;     // 88 and 90
constexpr std::uint32_t kWrittenCellStepEnds = 10;  // 91 to 100
constexpr std::uint32_t kCellEndStepEnds = 1;       // 101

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
inline std::int16_t next_index(std::int16_t index) {
  if (index == INT16_MAX) core::raise_run_error(errors::kOverflow, core::Detail::loop_counter);
  return static_cast<std::int16_t>(index + 1);
}

// The run's steps: perform() goes through them in order. The steps one at a time are in
// conversion_run.cpp; the records formed in one go, with the steps they hand over to, in
// record_forming.cpp.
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

  void perform();

 private:
  // A square as its steps compute it (south-west corner and sides) and, when the record's
  // geometry is computed, its east and north edges from there.
  struct Square {
    double x, y, width, height;
    double east, north;
  };

  template <typename Body>
  void step(std::uint16_t number, Body&& body) {
    position_.step = number;
    body();
    step_ends_.pass();
  }
  void pass_step(std::uint16_t number) {
    step(number, [] {});
  }
  bool keyed() const { return keys_ == JoinKeys::written; }
  static Number digits(std::string_view text) { return text_to_number(text); }

  // The phases, in order.
  void become_current_module();
  void ask_questions();
  void derive_constants();
  void open_mesh_file();
  void prepare_area_layer();
  void prepare_cell_layer();
  void convert_records();
  void close_run();

  // A record by its steps.
  void read_mesh_corner();
  void compute_geometry();
  std::uint64_t calls_outside() const;
  double offset(std::int32_t digit_position, double level_step);
  void write_mesh_square();
  bool geometry_serves();
  Point vertex(const Square& square, Vertex vertex);
  void write_ring(int channel, std::uint16_t first_step, const Square& square);
  void write_area_row();
  std::int32_t area_field(std::int16_t item_index);
  void write_cells();
  void begin_row();
  void write_remaining_cells();
  void write_cell();
  double row_latitude();
  double cell_longitude();
  void count_record();

  // A record formed in one go (record_forming.cpp).
  void prepare_forming();
  bool formable(const AxisTexts*& longitudes, const AxisTexts*& latitudes);
  bool compute_corner_at_once(std::uint32_t& step_ends);
  void form_record(const AxisTexts& longitudes, const AxisTexts& latitudes,
                   std::uint32_t& step_ends);
  bool form_cells(const AxisTexts& longitudes, const AxisTexts& latitudes,
                  std::uint32_t& step_ends);
  bool write_cell_by_its_steps(int row, int column, std::string_view code,
                               std::uint32_t& step_ends);
  void pass_step_ends(std::uint32_t& step_ends, std::uint16_t last_step);
  bool forming_goes_on();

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
  RecordGeometry geometry_;                 // of the current record, when computed
  bool geometry_computed_ = false;          // else its steps compute and check every edge
  // calls_outside() when the flags were last tested, or kFlagsUntested.
  static constexpr std::uint64_t kFlagsUntested = UINT64_MAX;
  std::uint64_t flags_tested_at_ = kFlagsUntested;
  std::uint64_t cells_written_ = 0;  // of the current record, for the progress
};

}  // namespace zubrik::conversion::run_steps
