// The records of a file, or of a set of files joined (--into), as the features of GDAL
// datasets (--format): written under temporary names and put in place once complete; a
// failure or a stop removes them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "command_line/dataset_outputs.h"
#include "command_line/failure_lines.h"
#include "command_line/file_outcome.h"
#include "command_line/options.h"
#include "command_line/reading_check.h"
#include "host/host.h"
#include "host/host_command_line.h"
#include "textio/channel_table.h"

namespace zubrik::command_line {

// --format: the datum it needs, the driver, and outputs under `base_name` that may be
// written; else why not.
std::variant<DatasetOutputs, std::string> dataset_outputs_for(const Options& options,
                                                              host::HostCommandLine& command_line,
                                                              std::string_view base_name);

// What the run reads and where it reports.
struct DatasetRun {
  textio::ChannelTable& channels;  // reading the input through `check`
  ReadingCheck& check;
  std::string_view input_name;  // the input's channel name (CP932)
  std::int16_t items;
  DatasetOutputs& outputs;
  const Options& options;
  host::Host& host;
  host::HostCommandLine& command_line;
  ProgressSink& sink;
  const std::atomic<bool>& stop;
};

// The failure lines of the file the run is in at `step` (of a set: the file of the line
// being read); the outputs' own failures are told on `first`'s.
using LinesAtStep = std::function<const FailureLines&(std::uint16_t step)>;

FileOutcome convert_into_datasets(const DatasetRun& run, const LinesAtStep& lines_at,
                                  const FailureLines& first);

}  // namespace zubrik::command_line
