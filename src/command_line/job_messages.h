// What a file's process tells the batch over its pipe: records done so far, and at the
// end the file's outcome. Each message is a kind byte, a 4-byte length and the payload;
// numbers are little-endian, so that the framing does not depend on the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "command_line/file_outcome.h"

namespace zubrik::command_line {

struct RecordsDone {
  std::uint64_t records = 0;
};

using JobMessage = std::variant<RecordsDone, FileOutcome>;

std::string encode_records_done(std::uint64_t records);
std::string encode_outcome(const FileOutcome& outcome);

// Cuts the byte stream of one process into messages; bytes come in pieces of any size.
class JobMessageReader {
 public:
  void add(std::string_view bytes) { pending_.append(bytes); }

  // The next whole message, nothing while it has not all come. Once the stream holds
  // something that is no message, `garbled()` is true and nothing more comes out.
  std::optional<JobMessage> next();
  bool garbled() const { return garbled_; }
  // Bytes of a message begun but not ended (the process ended in the middle of one).
  bool holds_partial_message() const { return !pending_.empty(); }

 private:
  std::string pending_;
  bool garbled_ = false;
};

}  // namespace zubrik::command_line
