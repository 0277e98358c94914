// Reading a mesh file once before its conversion, to decide its item count and how the
// conversion is to read it: the first line and the length of every record, cut into lines
// by the channel rules (CR, CR LF, or LF alone; NUL dropped; a final 0x1A), in bounded
// memory. Nothing is created; the file is only read.
//
//   line ends   a file whose lines end in LF alone and that holds no CR is read as the
//               same file with CR LF line ends; one whose lines end both ways is refused
//   first line  the header line, unless it is a record: no unified-layout header, the
//               layer code "M" in bytes 1-3, and the length every other record of the
//               file has (a file of that one line: the length of a record, 7N + 125)
//   a stop      looked at every few thousand lines; it ends the reading at its step
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/item_count_finder.h"
#include "core/run_error.h"
#include "host/host_files.h"
#include "textio/channel_table.h"

namespace zubrik::command_line {

// A run-time error of the reading, with the step of the conversion that would meet it:
// 15 opening the file, 16 its first line, 51 a record.
struct ScanError {
  core::RunError error;
  std::uint16_t step = 0;
};

// The first lines of a file whose lines end both in CR (or CR LF) and in LF alone.
struct MixedLineEnds {
  std::int64_t carriage_return_line = 0;
  std::int64_t line_feed_line = 0;
};

// The records' lengths in their order, as one number (a polynomial hash of the lengths,
// modulo 2^64): a reading that meets other lengths, or the same in another order, almost
// surely gets another. The digests of the consecutive parts of a file, read apart, join
// into the digest of the whole.
class LengthsDigest {
 public:
  // One length more; each counts as itself + 1, so that empty records count too.
  void add(std::size_t bytes) {
    value_ = value_ * kBase + bytes + 1;
    power_ *= kBase;
  }
  // The lengths of `later` behind these.
  void join(const LengthsDigest& later) {
    value_ = value_ * later.power_ + later.value_;
    power_ *= later.power_;
  }
  bool operator==(const LengthsDigest&) const = default;

 private:
  static constexpr std::uint64_t kBase = 0x100000001b3;  // odd: its powers never vanish
  std::uint64_t value_ = 0;
  std::uint64_t power_ = 1;  // kBase to the number of lengths
};

struct ItemCountScan {
  conversion::ItemCountFinding finding;
  // The lengths the finding was made from, which some refusals list.
  conversion::RecordLengths records;
  std::optional<ScanError> failure;          // when the file could not be read to its end
  std::optional<std::uint16_t> stopped_at;   // the step a stop ended the reading at
  std::optional<MixedLineEnds> mixed_line_ends;  // the file is refused for it

  // How the conversion is to read the file, and what it must find there.
  textio::LineEnds line_ends = textio::LineEnds::carriage_return;
  bool headerless = false;  // line 1 is a record: the run gets an empty header line before it
  std::string header_line;  // the line the run's step 16 reads: line 1, or empty if headerless
  LengthsDigest lengths;    // of the records, line 1 among them when headerless
};

// `name` is the input's name as the channels are given it (CP932). `stop` is the batch's
// stop request.
ItemCountScan scan_item_count(host::HostFiles& files, std::string_view name,
                              const conversion::ItemCountRequest& request,
                              const std::atomic<bool>& stop);

}  // namespace zubrik::command_line
