// One file of the command line converted on several threads, byte for byte as the serial
// run converts it, in every ending. Threads of the file's own process: the ranges' runs
// share its open input and outputs and its stop request, and hand their endings back in
// memory; each thread has a floating-point environment of its own, reset before its run.
//
//   1  the sizing pass (conversion_plan.h): the input cut into ranges of records, every
//      record's bytes in each output found. No plan: the file is converted serially.
//   2  the prologue: the unchanged conversion run on the header line alone (range_input.h)
//      creates the four outputs and writes their headers, steps 14 to 49. A run that
//      ends otherwise than completed is the file's ending, as it is the serial run's; one
//      whose write was refused sends the file to the serial run, its outputs removed.
//   3  every output given its final length on the disk (HostFiles::allocate). Where the
//      system refuses, the outputs are removed and the file is converted serially: so
//      no range's write can find the disk full, at another item than the serial run's.
//   4  every range converted by the unchanged run on views of its own of the input and
//      the outputs (range_input.h, range_outputs.h), the ranges taken by the threads in
//      order; each run with its own channels, answers, reading check and position.
//   5  the endings held together in record order. The first range that does not end as
//      planned (an error, a stop, the file changed, other bytes than sized) ends the
//      file: the ranges behind it are stopped and left out, and every output is cut
//      behind that range's bytes and given its 0x1A, where the serial run would have
//      ended it; that range's ending, at its step, is the file's.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "command_line/file_outcome.h"
#include "command_line/file_threads.h"
#include "command_line/item_count_scan.h"
#include "command_line/reading_check.h"
#include "conversion/datum.h"
#include "conversion/join_keys.h"
#include "core/run_error.h"
#include "host/host.h"
#include "textio/channel_table.h"

namespace zubrik::command_line {

// What the conversion works with.
struct ParallelConversion {
  host::HostFiles& input;     // the input opened once: reads from several threads
  host::HostFiles& creating;  // the outputs' creation (output_files.h), over `input`
  host::HostProcess& process;
  const ItemCountScan& scan;
  std::string base_name;
  std::int16_t item_count;
  textio::OutputBuffering buffering;
  const std::atomic<bool>& stop;
  ProgressSink& progress;  // told from the calling thread
  FileThreads threads;
  conversion::Datum datum;  // --datum, in both MIF headers
  conversion::JoinKeys keys = conversion::JoinKeys::none;  // --keys, in both MIF layers
};

// How the conversion ended, in the serial run's terms.
struct ParallelEnding {
  enum class Kind : std::uint8_t { completed, run_error, stopped, changed };
  Kind kind = Kind::completed;
  std::optional<core::RunError> error;  // run_error
  std::uint16_t step = 0;               // of the error, the stop or the change
  std::optional<ReadingChange> change;  // changed
  std::uint64_t records = 0;
  std::uint64_t cells = 0;
  std::uint64_t bytes_written = 0;  // what the four outputs hold
};

// Nothing when the file is to be converted serially: too small, not cut into ranges, no
// plan, or the outputs refused (they are closed then; the caller removes them).
std::optional<ParallelEnding> convert_on_threads(const ParallelConversion& conversion);

}  // namespace zubrik::command_line
