#include "command_line/item_count_scan.h"

#include <string>

#include "conversion/mesh_record.h"
#include "core/run_position.h"
#include "program/run_driver.h"

namespace zubrik::command_line {
namespace {

constexpr int kMeshFile = 1;
// The steps of the conversion that open the input and read its lines.
constexpr std::uint16_t kOpenStep = 15;
constexpr std::uint16_t kHeaderStep = 16;
constexpr std::uint16_t kRecordStep = 51;

// How often the reading looks at the stop request: a reading of millions of lines still
// stops within a moment.
constexpr std::int64_t kLinesBetweenStopLooks = 4096;

// The layer code of a mesh record (mesh_record.h), as the unified header's is "H  ".
constexpr std::string_view kRecordLayerCode = "M  ";

// A reading that fails ends with the error and the step of the conversion that would
// meet it; a stop ends it at its step.
class ScanEnding final : public program::RunEnding {
 public:
  explicit ScanEnding(const core::RunPosition& position) : position_(position) {}
  void run_error(const core::RunError& error) override {
    failure = ScanError{error, core::reported_step(error, position_)};
  }
  void break_taken() override { stopped_at = position_.step; }

  std::optional<ScanError> failure;
  std::optional<std::uint16_t> stopped_at;

 private:
  const core::RunPosition& position_;
};

void look_at_the_stop(const std::atomic<bool>& stop) {
  if (stop.load(std::memory_order_relaxed)) throw core::BreakRequested{};
}

// The records of one reading of the file: line 1 taken as a header, or as a record.
struct RecordsSeen {
  conversion::RecordLengths lengths;
  LengthsDigest digest;

  void add(std::int64_t line, std::size_t bytes) {
    lengths.add(line, bytes);
    digest.add(bytes);
  }
};

// The first line of each kind of line end.
struct LineEndsSeen {
  std::int64_t carriage_return_line = 0;
  std::int64_t line_feed_line = 0;

  void add(std::int64_t line, textio::LineEnd end) {
    if (end == textio::LineEnd::carriage_return && carriage_return_line == 0) {
      carriage_return_line = line;
    }
    if (end == textio::LineEnd::line_feed && line_feed_line == 0) line_feed_line = line;
  }
};

bool looks_like_a_record(std::string_view line) {
  return line.substr(conversion::kLayerCodePosition - 1, conversion::kLayerCodeLength) ==
         kRecordLayerCode;
}

// Line 1 read as a record gives records of one length: its own. A file of that one line
// has it only when it is the length of a record.
bool all_of_one_length(const RecordsSeen& with_first, std::size_t first_length) {
  const conversion::RecordLengths& lengths = with_first.lengths;
  if (lengths.lengths().size() != 1 || lengths.other_lengths() > 0) return false;
  return lengths.records() > 1 ||
         conversion::items_for_record_length(static_cast<std::int64_t>(first_length));
}

// The first line and the length of every record into the scan, each read at the step of
// the conversion that reads it, and the count found from them.
void read_the_file(textio::ChannelTable& channels, core::RunPosition& position,
                   std::string_view name, const conversion::ItemCountRequest& request,
                   const std::atomic<bool>& stop, ItemCountScan& scan) {
  position.step = kOpenStep;
  look_at_the_stop(stop);
  channels.open(kMeshFile, name, textio::ChannelMode::input);
  position.step = kHeaderStep;
  std::string first;
  channels.read_line(kMeshFile, first);
  LineEndsSeen line_ends;
  line_ends.add(1, channels.last_line_end(kMeshFile));
  const std::optional<conversion::UnifiedHeader> header = conversion::read_unified_header(first);
  const bool first_may_be_a_record = !header && looks_like_a_record(first);
  RecordsSeen after_first;
  RecordsSeen with_first;
  if (first_may_be_a_record) with_first.add(1, first.size());

  position.step = kRecordStep;
  std::string line;
  for (std::int64_t line_number = 2; !channels.at_end(kMeshFile); ++line_number) {
    if (line_number % kLinesBetweenStopLooks == 0) look_at_the_stop(stop);
    channels.read_line(kMeshFile, line);
    line_ends.add(line_number, channels.last_line_end(kMeshFile));
    after_first.add(line_number, line.size());
    if (first_may_be_a_record) with_first.add(line_number, line.size());
  }

  if (line_ends.carriage_return_line != 0 && line_ends.line_feed_line != 0) {
    scan.mixed_line_ends = MixedLineEnds{line_ends.carriage_return_line, line_ends.line_feed_line};
    return;
  }
  if (line_ends.line_feed_line != 0) scan.line_ends = textio::LineEnds::carriage_return_or_line_feed;
  scan.headerless = first_may_be_a_record && all_of_one_length(with_first, first.size());
  const RecordsSeen& records = scan.headerless ? with_first : after_first;
  scan.records = records.lengths;
  scan.lengths = records.digest;
  if (!scan.headerless) scan.header_line = first;
  scan.finding = conversion::find_item_count(header, scan.records, request);
}

}  // namespace

ItemCountScan scan_item_count(host::HostFiles& files, std::string_view name,
                              const conversion::ItemCountRequest& request,
                              const std::atomic<bool>& stop) {
  ItemCountScan scan;
  // LF alone ends a line here too, so that a file of LF line ends shows as one; a file
  // without any reads as the console reads it.
  textio::ChannelTable channels(files, textio::OutputBuffering::per_item,
                                {textio::LineEnds::carriage_return_or_line_feed, nullptr});
  core::RunPosition position;
  ScanEnding ending(position);
  program::drive_run(
      [&] { read_the_file(channels, position, name, request, stop, scan); }, channels, ending);
  scan.failure = ending.failure;
  scan.stopped_at = ending.stopped_at;
  return scan;
}

}  // namespace zubrik::command_line
