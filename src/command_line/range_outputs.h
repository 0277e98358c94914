// The outputs of one range's run (parallel_conversion.h). The run creates, writes and
// closes its four outputs as it would alone; here each is a place in a file created
// before it, held open by the conversion:
//
//   creating   gives the run its place in the file of that name; nothing is created
//   writing    what the run writes first, the layer's header, is already in the file and
//              is passed over; the rest goes to the range's place as the run hands it
//              over (a buffer, or one print item), through parts of the file mapped into
//              memory where the host maps them: several threads writing one file with
//              write requests would take turns in the system. Else each request is one
//              write at an offset.
//   cutting    back, as the channels do after a refused write: the run's bytes end there
//   the end    once the run end has begun, the end-of-file byte is left out (the
//              conversion puts one behind the last range it keeps); closing closes nothing
//
// One run's alone: the runs of other ranges write other places through views of their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "command_line/record_sizes.h"
#include "host/forwarding_files.h"

namespace zubrik::command_line {

// Where one output of a range goes.
struct RangePlace {
  host::FileHandle file = 0;      // the output, open for writing
  std::uint64_t header_bytes = 0;  // what its run writes first: the prologue has written it
  std::uint64_t start = 0;         // where the range's own bytes begin in the file
  std::uint64_t mapped_end = 0;    // parts are mapped only up to here: the range's planned end
  // Where the next range's place begins: bytes of this range's run beyond it (records that
  // give more bytes than they were sized for) are counted but never put, so that they
  // cannot overwrite what the next range writes. None for the last range.
  std::uint64_t next_place = UINT64_MAX;
};

class RangeOutputs final : public host::ForwardingFiles {
 public:
  // `names`: the outputs' names as the run creates them, in the order of `places`.
  // `part_bytes`: the bytes of a mapped part.
  RangeOutputs(host::HostFiles& files, const std::vector<std::string>& names,
               const std::array<RangePlace, kOutputCount>& places, std::size_t part_bytes);
  ~RangeOutputs() override;
  RangeOutputs(const RangeOutputs&) = delete;
  RangeOutputs& operator=(const RangeOutputs&) = delete;

  host::HostResult<host::FileHandle> create_new(std::string_view name) override;
  host::HostResult<bool> write(host::FileHandle file, std::string_view bytes) override;
  host::HostResult<std::size_t> append_part(host::FileHandle file,
                                            std::string_view bytes) override;
  host::HostResult<bool> cut_back(host::FileHandle file, std::uint64_t length) override;
  void close(host::FileHandle file) override;

  // The run end has begun: from now on an end-of-file byte is the close's.
  void run_end_begins() { run_end_ = true; }

  // The range's own bytes the run has put in the output (its header passed over).
  std::uint64_t written(std::size_t output) const;

 private:
  struct Output {
    RangePlace place;
    std::uint64_t run_length = 0;  // what the run's file holds, as the run sees it
    host::MappedPart part;         // mapped now, from part_start
    std::uint64_t part_start = 0;
    bool mapping_refused = false;  // the host maps no part of it: written at offsets
  };

  Output* output_of(host::FileHandle file);
  // Puts `bytes` at the run's length; what was taken of them.
  host::HostResult<std::size_t> place(Output& output, std::string_view bytes);
  host::HostResult<std::size_t> put(Output& output, std::uint64_t offset, std::string_view bytes);
  void unmap(Output& output);

  std::vector<std::string> names_;
  std::array<Output, kOutputCount> outputs_;
  std::size_t part_bytes_;
  bool run_end_ = false;
};

}  // namespace zubrik::command_line
