#include "command_line/item_count_scan.h"

#include <string>

#include "textio/channel_table.h"

namespace zubrik::command_line {
namespace {

constexpr int kMeshFile = 1;
// The steps of the conversion that open the input and read its lines.
constexpr std::uint16_t kOpenStep = 15;
constexpr std::uint16_t kHeaderStep = 16;
constexpr std::uint16_t kRecordStep = 51;

}  // namespace

ItemCountScan scan_item_count(host::HostFiles& files, std::string_view name,
                              const conversion::ItemCountRequest& request) {
  ItemCountScan scan;
  textio::ChannelTable channels(files);
  std::uint16_t step = kOpenStep;
  try {
    channels.open(kMeshFile, name, textio::ChannelMode::input);
    step = kHeaderStep;
    std::string line;
    channels.read_line(kMeshFile, line);
    const std::optional<conversion::UnifiedHeader> header = conversion::read_unified_header(line);
    step = kRecordStep;
    conversion::RecordLengths& records = scan.records;
    for (std::int64_t line_number = 2; !channels.at_end(kMeshFile); ++line_number) {
      channels.read_line(kMeshFile, line);
      records.add(line_number, line.size());
    }
    channels.close_all();
    scan.finding = conversion::find_item_count(header, records, request);
  } catch (const core::RunError& error) {
    channels.close_all();
    scan.failure = ScanError{error, step};
  }
  return scan;
}

}  // namespace zubrik::command_line
