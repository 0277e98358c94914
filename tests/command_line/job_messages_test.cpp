// The messages a file's process sends the batch: whatever pieces the pipe cuts the stream
// into, the same messages come out, in order; a stream that is not ours is told apart.
#include "command_line/job_messages.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace zubrik::command_line {
namespace {

// Each value is picked so that a faulty round trip shows: a negative step, a failure line holding
// a byte outside ASCII, and counts that need more than 32 bits.
FileOutcome sample_outcome() {
  FileOutcome outcome;
  outcome.result = FileResult::failed;
  outcome.error_number = 64;
  outcome.step = -3;
  outcome.failure_line = std::string("zubrik01: a.txt: error 64 \x82\xa0\n", 27);
  outcome.records = std::numeric_limits<std::uint64_t>::max();
  outcome.cells = 1'234'567'890'123ull;
  // Its eight bytes all differ, so a swapped, dropped or repeated byte changes the number.
  outcome.bytes_written = 0x0102030405060708ull;
  return outcome;
}

// Drains the reader after every piece, so a message must come out as soon as its last byte is in.
// `piece` must be above zero or the loop never ends; `substr` shortens the last piece.
std::vector<JobMessage> read_in_pieces(const std::string& stream, std::size_t piece) {
  JobMessageReader reader;
  std::vector<JobMessage> messages;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.add(std::string_view(stream).substr(at, piece));
    while (auto message = reader.next()) messages.push_back(std::move(*message));
  }
  EXPECT_FALSE(reader.garbled());
  EXPECT_FALSE(reader.holds_partial_message());
  return messages;
}

TEST(JobMessages, ComeOutWholeAndInOrderWhateverThePiecesTheStreamArrivesIn) {
  const FileOutcome sent = sample_outcome();
  const std::string stream =
      encode_records_done(0) + encode_records_done(4096) + encode_outcome(sent);
  // With piece 1 every message arrives byte by byte; with the whole stream one `add` brings all
  // three, and repeated `next` calls must separate them.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, stream.size()}) {
    SCOPED_TRACE(piece);
    const std::vector<JobMessage> messages = read_in_pieces(stream, piece);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(std::get<RecordsDone>(messages[0]).records, 0u);
    EXPECT_EQ(std::get<RecordsDone>(messages[1]).records, 4096u);
    const FileOutcome& got = std::get<FileOutcome>(messages[2]);
    EXPECT_EQ(got.result, sent.result);
    EXPECT_EQ(got.error_number, sent.error_number);
    EXPECT_EQ(got.step, sent.step);
    EXPECT_EQ(got.failure_line, sent.failure_line);
    EXPECT_EQ(got.records, sent.records);
    EXPECT_EQ(got.cells, sent.cells);
    EXPECT_EQ(got.bytes_written, sent.bytes_written);
  }
}

// One byte short, the message is neither delivered nor called garbled, which keeps a sender that
// ended early distinct from a foreign stream.
TEST(JobMessages, AMessageCutOffByTheProcessEndIsHeldAsPartial) {
  const std::string outcome = encode_outcome(sample_outcome());
  JobMessageReader reader;
  reader.add(std::string_view(outcome).substr(0, outcome.size() - 1));
  EXPECT_FALSE(reader.next().has_value());
  EXPECT_TRUE(reader.holds_partial_message());
  EXPECT_FALSE(reader.garbled());
}

TEST(JobMessages, AStreamThatIsNoneOfOursIsGarbledAndGivesNothingMore) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The explicit lengths keep the zero bytes, at which a plain literal would end.
  const std::vector<Case> cases{
      {"unknown kind", std::string("X\x08\0\0\0", 5) + std::string(8, '\0')},
      {"records done of the wrong size", std::string("R\x04\0\0\0", 5) + std::string(4, '\0')},
      {"an outcome too short", std::string("O\x02\0\0\0", 5) + "ab"},
      {"an outcome of no known result",
       [] {
         std::string bytes = encode_outcome(FileOutcome{});
         // Index 5 is the first byte after the kind letter and the four length bytes.
         bytes[5] = 9;
         return bytes;
       }()},
      {"a length no message has", std::string("O\xff\xff\xff\x7f", 5)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    JobMessageReader reader;
    // The valid message behind the bad bytes must stay unread: once garbled, the reader does not
    // look for a new start.
    reader.add(test.bytes + encode_records_done(1));
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_TRUE(reader.garbled());
    EXPECT_FALSE(reader.next().has_value());
  }
}

}  // namespace
}  // namespace zubrik::command_line
