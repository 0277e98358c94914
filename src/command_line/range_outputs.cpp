#include "command_line/range_outputs.h"

#include <algorithm>
#include <cstring>

#include "textio/channel_table.h"

namespace zubrik::command_line {
namespace {

// The handles the run is given for its outputs: below every handle a host gives.
constexpr host::FileHandle kFirstOutputHandle = -1;

// Outputs 0 to 3 get the handles -1 to -4.
host::FileHandle handle_of(std::size_t output) {
  return kFirstOutputHandle - static_cast<host::FileHandle>(output);
}

}  // namespace

RangeOutputs::RangeOutputs(host::HostFiles& files, const std::vector<std::string>& names,
                           const std::array<RangePlace, kOutputCount>& places,
                           std::size_t part_bytes)
    : ForwardingFiles(files), names_(names), part_bytes_(part_bytes) {
  for (std::size_t i = 0; i < kOutputCount; ++i) outputs_[i].place = places[i];
}

// Covers a run that ended without closing its outputs; unmap does nothing where close has already
// been.
RangeOutputs::~RangeOutputs() {
  for (Output& output : outputs_) unmap(output);
}

RangeOutputs::Output* RangeOutputs::output_of(host::FileHandle file) {
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    if (handle_of(i) == file) return &outputs_[i];
  }
  return nullptr;
}

// Nothing is created for a known name: the file already exists, and its real handle is in the
// output's place.
host::HostResult<host::FileHandle> RangeOutputs::create_new(std::string_view name) {
  for (std::size_t i = 0; i < kOutputCount && i < names_.size(); ++i) {
    if (names_[i] == name) return {handle_of(i)};
  }
  return files_.create_new(name);
}

// With a header of 300 bytes and a run_length of 1000 this gives 700, the figure convert_range
// compares with the plan; a run that ended inside the header gives 0.
std::uint64_t RangeOutputs::written(std::size_t output) const {
  const Output& held = outputs_[output];
  return held.run_length > held.place.header_bytes ? held.run_length - held.place.header_bytes : 0;
}

void RangeOutputs::unmap(Output& output) {
  if (output.part.bytes == nullptr) return;
  files_.unmap_part(output.part);
  output.part = {};
}

host::HostResult<std::size_t> RangeOutputs::put(Output& output, std::uint64_t offset,
                                                std::string_view bytes) {
  const std::uint64_t next_place = output.place.next_place;
  if (offset + bytes.size() > next_place) {
    const std::size_t own = offset >= next_place ? 0 : static_cast<std::size_t>(next_place - offset);
    host::HostResult<std::size_t> taken = put(output, offset, bytes.substr(0, own));
    if (taken.ok) taken.value = bytes.size();  // the rest is taken as written, and left out
    return taken;
  }
  std::size_t done = 0;
  while (!output.mapping_refused && done < bytes.size()) {
    const std::uint64_t at = offset + done;
    const bool in_part = output.part.bytes != nullptr && at >= output.part_start &&
                         at < output.part_start + output.part.length;
    if (!in_part) {
      // One part per output is mapped at a time, so the old one goes before the next is asked for.
      unmap(output);
      if (at >= output.place.mapped_end) break;
      const auto length =
          static_cast<std::size_t>(std::min<std::uint64_t>(part_bytes_, output.place.mapped_end - at));
      const host::HostResult<host::MappedPart> mapped =
          files_.map_part(output.place.file, at, length);
      if (!mapped.ok) {
        // Remembered for the rest of the run, so later writes skip the loop and go straight to
        // write_at.
        output.mapping_refused = true;  // written at offsets instead
        break;
      }
      output.part = mapped.value;
      output.part_start = at;
    }
    const std::uint64_t part_offset = at - output.part_start;
    // A part of 4096 bytes starting at 5000 takes 96 of 200 bytes meant for 9000; the next pass
    // maps from 9096 for the other 104.
    const auto size = static_cast<std::size_t>(
        std::min<std::uint64_t>(bytes.size() - done, output.part.length - part_offset));
    std::memcpy(output.part.bytes + part_offset, bytes.data() + done, size);
    done += size;
  }
  if (done == bytes.size()) return {done};
  host::HostResult<std::size_t> rest =
      files_.write_at(output.place.file, offset + done, bytes.substr(done));
  // Bytes already copied into parts count as taken too, since place advances run_length by this
  // value.
  rest.value += done;
  return rest;
}

host::HostResult<std::size_t> RangeOutputs::place(Output& output, std::string_view bytes) {
  const std::uint64_t header = output.place.header_bytes;
  // With a header of 300 and a run_length of 280, 50 bytes lose their first 20, and the other 30
  // go to the start of the range's place.
  const std::size_t passed_over = static_cast<std::size_t>(std::min<std::uint64_t>(
      bytes.size(), output.run_length < header ? header - output.run_length : 0));
  output.run_length += passed_over;
  if (passed_over == bytes.size()) return {passed_over};
  host::HostResult<std::size_t> taken =
      put(output, output.place.start + (output.run_length - header), bytes.substr(passed_over));
  output.run_length += taken.value;
  taken.value += passed_over;
  return taken;
}

host::HostResult<bool> RangeOutputs::write(host::FileHandle file, std::string_view bytes) {
  Output* const output = output_of(file);
  if (output == nullptr) return files_.write(file, bytes);
  // The end-of-file byte is accepted but neither placed nor counted: another range's bytes may
  // follow here, and the planned sizes leave it out.
  if (run_end_ && bytes == std::string_view(&textio::kEndOfFileByte, 1)) return {true};
  // All or nothing, as the host's write: what a refusal took is not the run's.
  const std::uint64_t before = output->run_length;
  const host::HostResult<std::size_t> taken = place(*output, bytes);
  if (taken.ok) return {true};
  output->run_length = before;
  return host::HostResult<bool>::refused(taken.error);
}

host::HostResult<std::size_t> RangeOutputs::append_part(host::FileHandle file,
                                                        std::string_view bytes) {
  Output* const output = output_of(file);
  if (output == nullptr) return files_.append_part(file, bytes);
  return place(*output, bytes);
}

host::HostResult<bool> RangeOutputs::cut_back(host::FileHandle file, std::uint64_t length) {
  Output* const output = output_of(file);
  if (output == nullptr) return files_.cut_back(file, length);
  // Only the count moves back; the next write goes over the bytes cut off. A length beyond the
  // present one changes nothing.
  output->run_length = std::min(output->run_length, length);
  return {true};
}

void RangeOutputs::close(host::FileHandle file) {
  Output* const output = output_of(file);
  if (output == nullptr) {
    files_.close(file);
    return;
  }
  // The file itself stays open, as other ranges write through the same handle, and run_length
  // stays for written to report.
  unmap(*output);
}

}  // namespace zubrik::command_line
