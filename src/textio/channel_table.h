// File channels 1 to 255: the numbered channels through which the conversion reads its
// input and writes its four layer files.
//
//   opening     the name checks in their fixed order, then the host's open or create
//   reading     lines cut from a 32 KB read block; CR or CR LF ends a line (the console's
//               rule), or also LF alone where the table is made so; NUL is dropped, 0x1A
//               ends the file only as its last byte by the size at opening; a line watch
//               given at construction is told every line read
//   end test    true at the size at opening, or when the one byte left is 0x1A, or once
//               a read found no more bytes before the size at opening (the file shrank,
//               or said it was larger than it is)
//   writing     per item: one request to the host per call, nothing held back;
//               buffered: the items gather in the file's buffer, one request per full
//               buffer and one at the close
//   closing     the held-back items, then the end-of-file byte 0x1A; close-all goes 1
//               to 255
//
// Every failure raises a run-time error (core/run_error.h), but closing never raises.
//
// Buffered output keeps the promises of per-item output where the host refuses a write:
// the file is cut back to the last whole item the host took, so it always holds a prefix
// of its items; and the error names the step that printed the first item left out.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/detail_codes.h"
#include "core/run_error.h"
#include "core/run_position.h"
#include "host/host_files.h"

namespace zubrik::textio {

enum class ChannelMode : std::uint8_t { input, output };

// How output channels hand their bytes to the host. per_item: one write request per print
// item, nothing held back (the console). buffered: each output file gathers its items in
// a buffer of its own and writes it when full and at the file's close (the command line).
enum class OutputBuffering : std::uint8_t { per_item, buffered };

// Which bytes end an input line. carriage_return: CR or CR LF, an LF alone being an
// ordinary byte of the line, as the console reads its input. carriage_return_or_line_feed:
// LF alone too, for files whose lines end in LF (the command line reads those).
enum class LineEnds : std::uint8_t { carriage_return, carriage_return_or_line_feed };

// How a line read ended: at a CR (or CR LF), at an LF alone, or with the file's bytes (or
// its final 0x1A).
enum class LineEnd : std::uint8_t { carriage_return, line_feed, end_of_file };

// Told every line an input channel reads, once the line is complete; may throw to end
// the run (the command line checks the lines of its input against an earlier reading).
class LineWatch {
 public:
  virtual void line_read(int channel, std::string_view line) = 0;

 protected:
  ~LineWatch() = default;
};

// How the channels read their input files.
struct InputLines {
  LineEnds ends = LineEnds::carriage_return;
  LineWatch* watch = nullptr;
};

inline constexpr int kFirstChannel = 1;
inline constexpr int kLastChannel = 255;
inline constexpr std::size_t kOpenFileEntries = 256;
inline constexpr std::size_t kReadBlockSize = 32768;
inline constexpr std::size_t kLongestLine = 32767;
inline constexpr std::size_t kLongestName = 260;
inline constexpr char kEndOfFileByte = 0x1A;
inline constexpr std::size_t kOutputBufferSize = 65536;
// Items a buffer holds at most: 8 bytes an item on average fill the buffer first. Files
// of shorter items (a row of small integers and commas) are written a little earlier.
inline constexpr std::size_t kHeldItemsPerBuffer = 8192;
// Bytes behind the end of a buffer that may be overwritten by a writer forming items in
// place with wide stores (textio/formed_items.h): never part of the file.
inline constexpr std::size_t kFormingSlack = 32;

// A print item held in an output buffer: where it begins there, and the step that
// printed it.
struct HeldItem {
  std::uint16_t start;
  std::uint16_t step;
};

// The held-back output of a buffered output file: 64 KiB of bytes and 32 KiB of items,
// taken at the opening, the same for the whole run. Both arrays exist only then.
struct OutputBuffer {
  std::unique_ptr<char[]> bytes;      // kOutputBufferSize, and kFormingSlack behind it
  std::unique_ptr<HeldItem[]> items;  // kHeldItemsPerBuffer, in the order printed
  std::size_t used = 0;
  std::size_t item_count = 0;
  std::uint64_t file_length = 0;  // what the file holds in front of the buffer's bytes
};

// One open file. Positions are file offsets; the read block holds the file's bytes from
// block_start up to (not including) block_end.
struct OpenFile {
  ChannelMode mode = ChannelMode::input;
  host::FileHandle file = 0;
  std::uint64_t position = 0;         // input: the next byte to read
  std::uint64_t size_at_opening = 0;  // input: what the end-of-file rules compare against
  bool ended_early = false;           // input: a read at the position gave nothing before that size
  LineEnd last_line_end = LineEnd::end_of_file;  // input: how the last line read ended
  std::unique_ptr<char[]> read_block;
  std::uint64_t block_start = 0;
  std::uint64_t block_end = 0;
  std::uint16_t print_column = 0;  // bytes since the last line end
  OutputBuffer held;               // buffered output only
};

class ChannelTable {
 public:
  explicit ChannelTable(host::HostFiles& files,
                        OutputBuffering buffering = OutputBuffering::per_item,
                        InputLines input_lines = {});
  ~ChannelTable();  // releases host handles without writing; the run end uses close_all
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;

  // Raises 55, 50, 52, 55, 5, 55, 66, 7 in that order of checks, then the translated
  // refusal of the host (63 missing, 64 existing output, 75 access denied, ...).
  void open(int channel, std::string_view name, ChannelMode mode);

  // Reads one line without its line end into `line` (cleared first). Raises 50, 57, 51,
  // 54 when no line is left, 15 for a line of 32768 bytes or more.
  void read_line(int channel, std::string& line);

  // How the last line read on the input channel ended. Raises 50, 57, 51.
  LineEnd last_line_end(int channel);

  // Raises 50, 57, 51. Consumes nothing. True also once a read has found that the file
  // ends before its size at opening, so a run over a file that shrank still ends.
  bool at_end(int channel);

  // Names an output channel for an output statement: raises 50 or 57. In line, as
  // every output statement of the record loop names its channel.
  OpenFile& output_channel(int channel) {
    if (channel >= kFirstChannel && channel <= kLastChannel && slots_[channel] >= 0) {
      return *entries_[static_cast<std::size_t>(slots_[channel])];
    }
    return refused_output_channel(channel);
  }

  // One print item: nothing for no bytes, 51 on an input channel. Per item: one request
  // to the host, and a refusal raises its translated error. Buffered: the item joins the
  // buffer; when it does not fit, the buffer is written first, and a refusal then raises
  // its error with the step of the first item the file could not take. In line, as the
  // record loop writes every item through it.
  void write(OpenFile& entry, std::string_view bytes) {
    OutputBuffer& held = entry.held;
    if (held.bytes && !bytes.empty() && bytes.size() <= kOutputBufferSize - held.used &&
        held.item_count < kHeldItemsPerBuffer) {
      held.items[held.item_count++] = HeldItem{static_cast<std::uint16_t>(held.used), *step_};
      std::memcpy(held.bytes.get() + held.used, bytes.data(), bytes.size());
      held.used += bytes.size();
      return;
    }
    write_through(entry, bytes);
  }

  // The step numbers that buffered items are kept with: the run's position from now on
  // (until then 0). The conversion run makes it so when it starts.
  void record_steps_of(const core::RunPosition& position) { step_ = &position.step; }

  // Closing never raises. Buffered: the held-back items are written first; the first
  // refusal met while closing is kept (with the step of the item it left out) and
  // refused_at_close() tells it; the end-of-file byte follows where there is room.
  // close_all writes every file's held items before the first end-of-file byte.
  void close(int channel);
  void close_all();
  const std::optional<core::RunError>& refused_at_close() const { return refused_at_close_; }

  bool is_open(int channel) const;

  // Whether output files gather their items in buffers (OutputBuffering::buffered).
  bool buffered() const { return buffering_ == OutputBuffering::buffered; }

  // How many times the writes so far have gone to the host (each item, one at a time;
  // buffered, each time a buffer is written): the host's code may leave a floating-point
  // flag raised, which the conversion's next checked operation meets.
  std::uint64_t host_writes() const { return host_writes_; }

 private:
  OpenFile& open_entry(int channel, core::Detail number_detail, core::Detail not_open_detail);
  [[noreturn]] OpenFile& refused_output_channel(int channel);
  std::optional<char> byte_at(OpenFile& entry, std::uint64_t offset, core::Detail refused);
  template <LineEnds ends>
  LineEnd read_line_bytes(OpenFile& entry, std::string& line);
  void write_through(OpenFile& entry, std::string_view bytes);
  std::optional<core::RunError> write_held(OpenFile& entry, core::Detail refused);
  std::optional<core::RunError> write_alone(OpenFile& entry, std::string_view bytes);
  void keep_closing_refusal(std::optional<core::RunError> refusal);

  host::HostFiles& files_;
  OutputBuffering buffering_;
  InputLines input_lines_;
  const std::uint16_t* step_;
  std::optional<core::RunError> refused_at_close_;
  std::uint64_t host_writes_ = 0;
  std::array<std::optional<OpenFile>, kOpenFileEntries> entries_;
  std::array<std::int16_t, kLastChannel + 1> slots_;  // entry index, or -1 when free
};

}  // namespace zubrik::textio
