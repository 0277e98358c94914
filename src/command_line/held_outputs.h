// The outputs as the prologue's run creates them (parallel_conversion.h): created and
// written through to the files beneath, the bytes each holds counted. A run that
// completed has them held open at its run end, their end-of-file bytes left out, for the
// ranges' runs to write and the conversion to end; a run that did not lets them go, and
// its run end closes them as the serial run's would.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/forwarding_files.h"
#include "textio/channel_table.h"

namespace zubrik::command_line {

class HeldOutputs final : public host::ForwardingFiles {
 public:
  struct Output {
    std::string name;
    host::FileHandle file = 0;
    std::uint64_t length = 0;  // what the file holds
    bool open = true;
  };

  using ForwardingFiles::ForwardingFiles;
  ~HeldOutputs() override { close_held(); }
  HeldOutputs(const HeldOutputs&) = delete;
  HeldOutputs& operator=(const HeldOutputs&) = delete;

  host::HostResult<host::FileHandle> create_new(std::string_view name) override {
    host::HostResult<host::FileHandle> created = files_.create_new(name);
    if (created.ok) outputs_.push_back(Output{std::string(name), created.value, 0, true});
    return created;
  }

  host::HostResult<bool> write(host::FileHandle file, std::string_view bytes) override {
    Output* const output = output_of(file);
    if (output == nullptr) return files_.write(file, bytes);
    if (holding_ && bytes == std::string_view(&textio::kEndOfFileByte, 1)) return {true};
    host::HostResult<bool> written = files_.write(file, bytes);
    if (written.ok) {
      output->length += bytes.size();
    } else {
      refused_ = true;
    }
    return written;
  }

  host::HostResult<std::size_t> append_part(host::FileHandle file,
                                            std::string_view bytes) override {
    Output* const output = output_of(file);
    host::HostResult<std::size_t> taken = files_.append_part(file, bytes);
    if (output == nullptr) return taken;
    output->length += taken.value;
    if (!taken.ok) refused_ = true;
    return taken;
  }

  host::HostResult<bool> cut_back(host::FileHandle file, std::uint64_t length) override {
    Output* const output = output_of(file);
    host::HostResult<bool> cut = files_.cut_back(file, length);
    if (output != nullptr && cut.ok) output->length = std::min(output->length, length);
    return cut;
  }

  void close(host::FileHandle file) override {
    Output* const output = output_of(file);
    if (output == nullptr) {
      files_.close(file);
      return;
    }
    if (holding_) return;
    output->open = false;
    files_.close(file);
  }

  // From now on the outputs stay open at their run's close, without an end-of-file byte.
  void hold() { holding_ = true; }
  // Closes every output still held.
  void close_held() {
    holding_ = false;
    for (Output& output : outputs_) {
      if (output.open) close(output.file);
    }
  }

  // Whether a write to an output was refused.
  bool refused() const { return refused_; }
  // In the order created.
  const std::vector<Output>& outputs() const { return outputs_; }
  std::uint64_t bytes() const {
    std::uint64_t total = 0;
    for (const Output& output : outputs_) total += output.length;
    return total;
  }

  // Ends output `index` at `length` with its end-of-file byte, where it takes it, and
  // closes it; what it holds then is counted.
  void end_at(std::size_t index, std::uint64_t length) {
    Output& output = outputs_[index];
    holding_ = false;
    if (files_.cut_back(output.file, length).ok) output.length = length;
    write(output.file, std::string_view(&textio::kEndOfFileByte, 1));
    close(output.file);
  }

 private:
  Output* output_of(host::FileHandle file) {
    const auto found = std::find_if(outputs_.begin(), outputs_.end(), [&](const Output& output) {
      return output.open && output.file == file;
    });
    return found == outputs_.end() ? nullptr : &*found;
  }

  std::vector<Output> outputs_;
  bool holding_ = false;
  bool refused_ = false;
};

}  // namespace zubrik::command_line
