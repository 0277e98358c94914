// Fuzz target: the line reader of an input channel over arbitrary file bytes.
//
// The file is read the way the conversion reads its input: open channel 1 in input
// mode, read the header line, then read lines while the end-of-file test is false.
// The target checks
//
//   - that the lines, put back together with what each read consumed besides them (its
//     CR or CR LF, the NULs it dropped, a last byte 0x1A), give back exactly the file:
//     nothing lost, nothing invented, nothing but a final 0x1A left unread at the end;
//   - or that error 15 came, and at the line that is too long (32768 bytes or more
//     before its line end), with every line before it intact;
//   - that the lines, the end-of-file answers and the error equal those of a plain
//     reference reader written from the line rules (below), independent of the channel
//     table and its 32 KB read block.
//
// Input: the file's bytes as they are, up to 4096 (longer files come from stretching);
// or, when the first byte is 0xFE, a stretched file, so that short inputs reach the line
// limit and the read block's edges:
//   byte 1-2   run length field F (little-endian): 0x7F00 to 0x7FFF a run of F bytes
//              (32512 to 32767, lines right up to the limit); 0x8000 to 0x80FF a run of
//              32760 + F % 16 (around the line limit and the read block's end); any
//              other value a short run of F % 256 bytes. Long runs cost time (each byte
//              is scanned several times), so a mutated field rarely gives one; the
//              dictionary and the seeds hold the fields that do.
//   byte 3     the byte repeated
//   byte 4     where the run goes: at body length x byte / 255
//   byte 5-    the body
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_error.h"
#include "support/memory_files.h"
#include "textio/channel_table.h"

namespace {

constexpr char kNul = 0x00;
constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;
constexpr char kEndOfFile = 0x1A;
constexpr std::size_t kLineLimit = 32767;  // a line of one byte more is error 15
constexpr std::size_t kLongestPlainInput = 4096;

[[noreturn]] void fail(const char* what, std::size_t line_index, std::size_t file_size) {
  std::fprintf(stderr, "line reader: %s (line %zu of a file of %zu bytes)\n", what, line_index,
               file_size);
  std::abort();
}

// What reading the file as the conversion does gives: lines, the answers of the
// end-of-file tests after the header and after each record, and the error that ended it.
struct Reading {
  std::vector<std::string> lines;
  std::vector<bool> at_end;
  int error = 0;
};

// The line rules, one byte at a time over the whole file (its size at opening).
class ReferenceReader {
 public:
  explicit ReferenceReader(std::string_view file) : file_(file) {}

  // A line, or the error number of a read that fails.
  int read_line(std::string& line) {
    line.clear();
    line.reserve(kLineLimit + 1);
    if (position_ >= file_.size()) return 54;  // no line left
    while (position_ < file_.size()) {
      const char byte = file_[position_++];
      if (byte == kNul) continue;  // dropped
      if (byte == kCR) {           // ends the line; an LF right behind belongs to it
        if (position_ < file_.size() && file_[position_] == kLF) ++position_;
        return 0;
      }
      if (byte == kEndOfFile && position_ == file_.size()) return 0;  // the file's last byte
      if (line.size() == kLineLimit) return 15;
      line.push_back(byte);
    }
    return 0;  // the file gave no more bytes: a last line without line end
  }

  bool at_end() const {
    if (position_ >= file_.size()) return true;
    return position_ + 1 == file_.size() && file_[position_] == kEndOfFile;
  }

 private:
  std::string_view file_;
  std::size_t position_ = 0;
};

Reading read_by_reference(std::string_view file) {
  Reading reading;
  ReferenceReader reader(file);
  std::string line;
  if ((reading.error = reader.read_line(line)) != 0) return reading;
  reading.lines.push_back(line);
  for (;;) {
    reading.at_end.push_back(reader.at_end());
    if (reading.at_end.back()) return reading;
    if ((reading.error = reader.read_line(line)) != 0) return reading;
    reading.lines.push_back(line);
  }
}

Reading read_through_channel(const std::string& file) {
  zubrik::testing::MemoryFiles files;
  files.stored["L03_62M_47.txt"] = file;
  zubrik::textio::ChannelTable channels(files);
  Reading reading;
  try {
    channels.open(1, "L03_62M_47.txt", zubrik::textio::ChannelMode::input);
  } catch (const zubrik::core::RunError& error) {
    std::fprintf(stderr, "line reader: opening failed with error %u\n", error.number);
    std::abort();
  }
  try {
    std::string line;
    channels.read_line(1, line);
    reading.lines.push_back(line);
    for (;;) {
      reading.at_end.push_back(channels.at_end(1));
      if (reading.at_end.back()) break;
      channels.read_line(1, line);
      reading.lines.push_back(line);
    }
  } catch (const zubrik::core::RunError& error) {
    reading.error = error.number;
  }
  return reading;
}

// Walks the file along the lines read: each line's bytes with NULs between them, then
// its NULs and its line end. Checks that this gives back the whole file, or, after
// error 15, that the next line really is too long.
void check_lines_give_back_the_file(std::string_view file, const Reading& reading) {
  std::size_t at = 0;
  const auto skip_nuls = [&] {
    while (at < file.size() && file[at] == kNul) ++at;
  };
  for (std::size_t index = 0; index < reading.lines.size(); ++index) {
    for (const char byte : reading.lines[index]) {
      skip_nuls();
      if (at == file.size() || file[at] != byte)
        fail("a line byte that is not the file's", index, file.size());
      if (byte == kNul || byte == kCR) fail("a NUL or CR inside a line", index, file.size());
      if (byte == kEndOfFile && at + 1 == file.size())
        fail("the final 0x1A inside a line", index, file.size());
      ++at;
    }
    skip_nuls();
    if (at == file.size()) continue;  // the last line, without line end
    if (file[at] == kCR) {
      ++at;
      if (at < file.size() && file[at] == kLF) ++at;
    } else if (file[at] == kEndOfFile && at + 1 == file.size()) {
      ++at;
    } else {
      fail("a line that ends before its line end", index, file.size());
    }
  }
  if (reading.error == 15) {
    std::size_t length = 0;  // the bytes of the next line, up to its line end
    for (;
         at < file.size() && file[at] != kCR && !(file[at] == kEndOfFile && at + 1 == file.size());
         ++at) {
      if (file[at] != kNul) ++length;
    }
    if (length <= kLineLimit)
      fail("error 15 at a line that is not too long", reading.lines.size(), file.size());
    return;
  }
  if (reading.error == 54) {
    if (!file.empty() || !reading.lines.empty())
      fail("error 54 with a line left", reading.lines.size(), file.size());
    return;
  }
  if (reading.error != 0) fail("an unexpected run-time error", reading.lines.size(), file.size());
  const bool all_read = at == file.size() || (at + 1 == file.size() && file[at] == kEndOfFile);
  if (!all_read) fail("bytes left unread at the end", reading.lines.size(), file.size());
}

bool is_stretched(const std::uint8_t* data, std::size_t size) {
  return size >= 5 && data[0] == 0xFE;
}

std::size_t run_length(unsigned field) {
  switch (field >> 8) {
    case 0x7F: return field;
    case 0x80: return 32760 + field % 16;
    default: return field % 256;
  }
}

std::string file_from_input(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  if (!is_stretched(data, size)) return std::string(bytes, size);
  const std::size_t run = run_length(data[1] | (data[2] << 8));
  const std::string body(bytes + 5, size - 5);
  const std::size_t at = body.size() * data[4] / 255;
  return body.substr(0, at) + std::string(run, static_cast<char>(data[3])) + body.substr(at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Long plain inputs repeat what a stretched one gives at a fraction of the time.
  if (!is_stretched(data, size) && size > kLongestPlainInput) return -1;  // not kept
  const std::string file = file_from_input(data, size);
  const Reading got = read_through_channel(file);
  check_lines_give_back_the_file(file, got);

  const Reading expected = read_by_reference(file);
  if (got.error != expected.error)
    fail("an error that differs from the line rules", got.lines.size(), file.size());
  if (got.lines.size() != expected.lines.size())
    fail("a line count that differs", got.lines.size(), file.size());
  for (std::size_t i = 0; i < got.lines.size(); ++i) {
    if (got.lines[i] != expected.lines[i])
      fail("a line that differs from the line rules", i, file.size());
  }
  if (got.at_end != expected.at_end)
    fail("an end-of-file answer that differs", got.lines.size(), file.size());
  return 0;
}
