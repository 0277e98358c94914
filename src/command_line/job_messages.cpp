/*
 * Encodes and decodes the messages between a worker and the batch. An encoder builds a payload of
 * fixed-width numbers and frames it with its kind and length; the reader collects bytes until a
 * whole frame is there, checks it and hands out one message at a time. Encoders and decoders must
 * agree on the order and width of each field. A frame that cannot be a message stops the reader
 * for good, because the start of the next one can then no longer be relied on.
 */
#include "command_line/job_messages.h"

namespace zubrik::command_line {
namespace {

// These letters are the first byte of each frame on the stream, so both ends must use the same
// ones.
enum Kind : char { kFileTaken = 'T', kRecordsDone = 'R', kOutcome = 'O' };

constexpr std::size_t kNumberBytes = 8;  // a file index or a count of records

constexpr std::size_t kFrameBytes = 5;  // the kind byte and the payload's length
// No message comes near this; a longer length means the stream is not one of ours.
constexpr std::uint32_t kLongestPayload = 1u << 20;

// Lowest byte first: 0x0102 in 4 bytes goes out as 02 01 00 00. `bytes` may be at most 8, or the
// shift would reach the width of the value.
void put_number(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Takes the number off the front of `in`, so that calls in a row read fields in a row. The length
// is not tested here; callers make sure that enough bytes are there. The step through unsigned
// char keeps bytes from 0x80 up from being sign-extended into the higher ones.
std::uint64_t take_number(std::string_view& in, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value |= std::uint64_t{static_cast<unsigned char>(in[static_cast<std::size_t>(i)])} << (8 * i);
  }
  in.remove_prefix(static_cast<std::size_t>(bytes));
  return value;
}

std::string framed(Kind kind, const std::string& payload) {
  std::string message(1, kind);
  put_number(message, payload.size(), 4);
  return message + payload;
}

// The outcome's fixed part: result, error number, step, records, cells, bytes written.
constexpr std::size_t kOutcomeFixedBytes = 1 + 4 + 4 + 8 + 8 + 8;

// Reads the fields in the order encode_outcome writes them; the fixed part is 33 bytes.
std::optional<FileOutcome> decode_outcome(std::string_view payload) {
  if (payload.size() < kOutcomeFixedBytes) return std::nullopt;
  FileOutcome outcome;
  const auto result = take_number(payload, 1);
  // Takes not_started for the highest value of FileResult; a value added behind it would be turned
  // down here.
  if (result > static_cast<std::uint64_t>(FileResult::not_started)) return std::nullopt;
  outcome.result = static_cast<FileResult>(result);
  // The way back through 32 signed bits restores negative numbers: -1 travels as FF FF FF FF.
  outcome.error_number = static_cast<int>(static_cast<std::int32_t>(take_number(payload, 4)));
  outcome.step = static_cast<int>(static_cast<std::int32_t>(take_number(payload, 4)));
  outcome.records = take_number(payload, 8);
  outcome.cells = take_number(payload, 8);
  outcome.bytes_written = take_number(payload, 8);
  // Whatever follows the fixed part is the failure line, which has no length of its own and may be
  // empty.
  outcome.failure_line = std::string(payload);
  return outcome;
}

}  // namespace

std::string encode_file_taken(std::uint64_t index) {
  std::string payload;
  put_number(payload, index, kNumberBytes);
  return framed(kFileTaken, payload);
}

std::string encode_records_done(std::uint64_t records) {
  std::string payload;
  put_number(payload, records, kNumberBytes);
  return framed(kRecordsDone, payload);
}

std::string encode_file_task(std::uint64_t index) {
  std::string task;
  put_number(task, index, kNumberBytes);
  return task;
}

std::optional<std::uint64_t> decode_file_task(std::string_view task) {
  if (task.size() != kNumberBytes) return std::nullopt;
  return take_number(task, kNumberBytes);
}

std::string encode_outcome(const FileOutcome& outcome) {
  std::string payload;
  put_number(payload, static_cast<std::uint64_t>(outcome.result), 1);
  put_number(payload, static_cast<std::uint32_t>(outcome.error_number), 4);
  put_number(payload, static_cast<std::uint32_t>(outcome.step), 4);
  put_number(payload, outcome.records, 8);
  put_number(payload, outcome.cells, 8);
  put_number(payload, outcome.bytes_written, 8);
  payload += outcome.failure_line;
  return framed(kOutcome, payload);
}

// Consumes bytes only for a message it returns, so a caller can call it until it gives nothing and
// again after the next add().
std::optional<JobMessage> JobMessageReader::next() {
  if (garbled_ || pending_.size() < kFrameBytes) return std::nullopt;
  std::string_view frame(pending_);
  const char kind = frame[0];
  frame.remove_prefix(1);
  const auto length = take_number(frame, 4);
  // Tested before waiting for the payload; otherwise a garbled length could keep the reader
  // collecting up to 4 GiB.
  if (length > kLongestPayload) {
    garbled_ = true;
    return std::nullopt;
  }
  if (frame.size() < length) return std::nullopt;
  const std::string_view payload = frame.substr(0, static_cast<std::size_t>(length));
  std::optional<JobMessage> message;
  if (kind == kFileTaken && payload.size() == kNumberBytes) {
    std::string_view number = payload;
    message = FileTaken{take_number(number, kNumberBytes)};
  } else if (kind == kRecordsDone && payload.size() == kNumberBytes) {
    std::string_view number = payload;
    message = RecordsDone{take_number(number, kNumberBytes)};
  } else if (kind == kOutcome) {
    if (std::optional<FileOutcome> outcome = decode_outcome(payload)) message = std::move(*outcome);
  }
  // An unknown kind, a number payload that is not 8 bytes and an outcome that does not decode all
  // end here.
  if (!message) {
    garbled_ = true;
    return std::nullopt;
  }
  // Must come after decoding, since `frame` and `payload` are views into pending_.
  pending_.erase(0, kFrameBytes + static_cast<std::size_t>(length));
  return message;
}

}  // namespace zubrik::command_line
