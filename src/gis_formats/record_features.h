// The mesh records of an input as the two layers' features, in one pass, for the GIS
// formats: the same decoding and the same geometry as the conversion run, at the run's
// own step numbers, so that a record the run fails on fails here with the same error at
// the same step, and every vertex is the one the run writes.
//
//   6        the cell block's start, as the run derives it
//   7-12     the step constants
//   15-16    the input opened on its channel, its header line read
//   50-105   once per record: its line (51), the mesh code and corner (52-63), the
//            record's geometry at once (record_geometry.h) or, where an operation of it
//            raised a flag, each vertex by the checked steps (67-71, 85, 92, 95-99); the
//            area values (75); the cell codes (88), every cell not "F" (90) a feature
//
// The area feature of a record comes before its cells'. Nothing is held per cell beyond
// the feature handed over: the layers are written as the records are read.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "conversion/conversion_run.h"
#include "core/run_position.h"
#include "gis_formats/feature_layers.h"
#include "textio/channel_table.h"

namespace zubrik::gis_formats {

struct RecordInput {
  textio::ChannelTable& channels;  // channel 1 not yet open
  std::string_view name;           // the input's name (CP932), as the run opens it
};

enum class RecordsEnd : std::uint8_t { completed, stopped };

// Raises the run's error at its step in `position`; returns stopped at the first record
// boundary after `stop` is set. The progress is counted as the run counts it.
RecordsEnd convert_records(const RecordInput& input, std::int16_t items, FeatureLayers& layers,
                           core::RunPosition& position, const std::atomic<bool>& stop,
                           conversion::RunProgress* progress);

}  // namespace zubrik::gis_formats
