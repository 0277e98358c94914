// What a worker tells the batch over its stream, for each file it converts: that it has
// taken the file (before anything of the file is done), records done so far, and at the
// end the file's outcome. Each message is a kind byte, a 4-byte length and the payload;
// numbers are little-endian, so that the framing does not depend on the machine. And what
// the batch hands a worker: the index of its next file, in 8 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "command_line/file_outcome.h"

namespace zubrik::command_line {

// The worker has begun the file: from here on, an end without an outcome fails it.
struct FileTaken {
  std::uint64_t index = 0;
};

struct RecordsDone {
  std::uint64_t records = 0;
};

using JobMessage = std::variant<FileTaken, RecordsDone, FileOutcome>;

std::string encode_file_taken(std::uint64_t index);
std::string encode_records_done(std::uint64_t records);
std::string encode_outcome(const FileOutcome& outcome);

// The task of converting the file at `index` of the batch, and back; nothing for bytes
// that are no such task.
std::string encode_file_task(std::uint64_t index);
std::optional<std::uint64_t> decode_file_task(std::string_view task);

// Cuts the byte stream of one worker into messages; bytes come in pieces of any size.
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
