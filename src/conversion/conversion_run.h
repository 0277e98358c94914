// The conversion run: one pass of numbered steps (4 to 107, with gaps) from the
// operator's two answers to the closing prompt. Every step sets the current step number
// that reports show, and ends with a step end.
//
//   4-5      the base name and the item count
//   6-12     the cell block start and the six step constants
//   14-49    channel 1 opened and its header line read; channels 2, 4, 6, 8 created and
//            both layer headers written
//   50-105   once per mesh record: the mesh square on 2, the area row on 4, then every
//            cell whose code is not "F": its row on 8 and its square on 6
//   106-107  the closing prompt and the end
#pragma once

#include <cstdint>

#include "conversion/datum.h"
#include "conversion/join_keys.h"
#include "conversion/run_front_end.h"
#include "core/run_position.h"
#include "textio/channel_table.h"

namespace zubrik::conversion {

// How far a run has come, for the command line's outcome and progress line. The run
// counts into it at the end of every record and calls report() after every
// kRecordsBetweenReports-th; the console's run has none.
class RunProgress {
 public:
  static constexpr std::uint64_t kRecordsBetweenReports = 4096;

  std::uint64_t records = 0;  // mesh records converted
  std::uint64_t cells = 0;    // cells written to the cell layer

  virtual void report() = 0;

 protected:
  ~RunProgress() = default;
};

// How a record's vertices and edges are computed: all at once before its items, the
// exception flags tested once (the checked steps take over for a record where one is
// raised); or by the checked steps alone, every operation checked at its step, for tests
// that hold the two against each other.
enum class GeometryPath : bool { computed_per_record, checked_steps };

// How a mesh record's items reach buffered output channels when the front end's message
// checks stay within the program (the command line): formed in one go, straight into the
// buffers, its step ends passed at once at its end (a record that would raise, or whose
// items would make a buffer be written, goes through its steps where it must); or by its
// steps alone, one print item a statement, for tests that hold the two against each
// other. Other runs (the console, --unbuffered) always go through the steps.
enum class RecordPath : bool { formed_in_one_go, steps };

// What the conversion run works with.
struct RunContext {
  RunFrontEnd& front_end;
  textio::ChannelTable& channels;
  core::RunPosition& position;
  RunProgress* progress = nullptr;  // the command line's; none for the console
  GeometryPath geometry_path = GeometryPath::computed_per_record;
  RecordPath record_path = RecordPath::formed_in_one_go;
  Datum datum = Datum::unnamed;  // the one both layers' CoordSys lines name (--datum)
  JoinKeys keys = JoinKeys::none;  // whether both layers have join keys (--keys)
};

void conversion_run(RunContext& context);

}  // namespace zubrik::conversion
