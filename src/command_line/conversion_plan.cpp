#include "command_line/conversion_plan.h"

#include "command_line/range_input.h"
#include "command_line/work_on_threads.h"
#include "core/run_error.h"
#include "textio/channel_table.h"

namespace zubrik::command_line {
namespace {

constexpr int kMeshFile = 1;

// How often a range's reading looks at the stop request, as the scan does.
constexpr std::uint64_t kRecordsBetweenStopLooks = 4096;

// What sizing one range found.
struct RangeReading {
  std::uint64_t records = 0;  // lines read behind the header line
  OutputBytes bytes{};        // of the records before the first that got no sizes
  LengthsDigest lengths;
  std::optional<std::uint64_t> unsized_record;  // the first that got no sizes, from 0
  bool as_scanned = true;  // its header line and its records' lengths as the scan found them
  bool read_to_its_end = false;
};

// The one length every record had in the scan, if it found one.
std::optional<std::int64_t> common_length(const ItemCountScan& scan) {
  const conversion::RecordLengths& records = scan.records;
  if (records.lengths().size() == 1 && records.other_lengths() == 0) {
    return records.lengths()[0].bytes;
  }
  return std::nullopt;
}

void read_range(const SizingPass& pass, const RecordSizer& sizer, std::uint64_t header_end,
                const InputRange& range, RangeReading& reading) {
  pass.process.reset_floating_point();
  const std::optional<std::int64_t> common = common_length(pass.scan);
  RangeInput view(pass.files, pass.input, header_end, range);
  textio::ChannelTable channels(view, textio::OutputBuffering::per_item,
                                {pass.scan.line_ends, nullptr});
  std::string line;
  try {
    channels.open(kMeshFile, pass.run_name, textio::ChannelMode::input);
    channels.read_line(kMeshFile, line);
    if (line != pass.scan.header_line) reading.as_scanned = false;
    while (reading.as_scanned && !channels.at_end(kMeshFile)) {
      if (reading.records % kRecordsBetweenStopLooks == 0 &&
          pass.stop.load(std::memory_order_relaxed)) {
        return;
      }
      channels.read_line(kMeshFile, line);
      ++reading.records;
      reading.lengths.add(line.size());
      if (common && static_cast<std::int64_t>(line.size()) != *common) reading.as_scanned = false;
      if (reading.unsized_record) continue;
      if (const std::optional<OutputBytes> sizes = sizer.sizes(line)) {
        reading.bytes += *sizes;
      } else {
        reading.unsized_record = reading.records - 1;
      }
    }
    reading.read_to_its_end = reading.as_scanned;
  } catch (const core::RunError&) {
    // A read the scan did not meet: the serial run meets it where it comes.
  }
}

// The range that holds the first record without sizes becomes the last: it goes on to
// the input's end, with room for that record and its records before it.
void end_at_unsized_record(std::vector<RangePlan>& plans,
                           const std::vector<RangeReading>& readings, const RecordSizer& sizer) {
  for (std::size_t i = 0; i < readings.size(); ++i) {
    if (!readings[i].unsized_record) continue;
    RangePlan& last = plans[i];
    last.to_the_end = true;
    last.input.end = plans.back().input.end;
    last.bytes += sizer.most();
    for (std::size_t later = i + 1; later < plans.size(); ++later) {
      last.records += plans[later].records;
      last.lengths.join(plans[later].lengths);
    }
    plans.resize(i + 1);
    return;
  }
}

}  // namespace

std::optional<ConversionPlan> plan_conversion(const SizingPass& pass, const InputRanges& ranges,
                                              unsigned threads) {
  const RecordSizer sizer(pass.item_count, pass.keys);
  std::vector<RangeReading> readings(ranges.ranges.size());
  work_on_threads(
      threads, readings.size(),
      [&](std::size_t i) { read_range(pass, sizer, ranges.header_end, ranges.ranges[i], readings[i]); },
      [] {});

  ConversionPlan plan;
  plan.header_end = ranges.header_end;
  LengthsDigest lengths;
  std::uint64_t records = 0;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const RangeReading& reading = readings[i];
    if (!reading.read_to_its_end) return std::nullopt;
    RangePlan range;
    range.input = ranges.ranges[i];
    range.records_before = records;
    range.records = reading.records;
    range.bytes = reading.bytes;
    range.lengths = reading.lengths;
    plan.ranges.push_back(range);
    records += reading.records;
    lengths.join(reading.lengths);
  }
  if (records != static_cast<std::uint64_t>(pass.scan.records.records()) ||
      !(lengths == pass.scan.lengths)) {
    return std::nullopt;
  }
  end_at_unsized_record(plan.ranges, readings, sizer);
  return plan;
}

}  // namespace zubrik::command_line
