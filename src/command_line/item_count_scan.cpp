#include "command_line/item_count_scan.h"

#include <string>

#include "core/run_position.h"
#include "program/run_driver.h"
#include "textio/channel_table.h"

namespace zubrik::command_line {
namespace {

constexpr int kMeshFile = 1;
// The steps of the conversion that open the input and read its lines.
constexpr std::uint16_t kOpenStep = 15;
constexpr std::uint16_t kHeaderStep = 16;
constexpr std::uint16_t kRecordStep = 51;

// A reading that fails ends with the error and the step of the conversion that would
// meet it. Nothing here passes a step end, so there is no break to take.
class ScanEnding final : public program::RunEnding {
 public:
  explicit ScanEnding(const core::RunPosition& position) : position_(position) {}
  void run_error(const core::RunError& error) override {
    failure = ScanError{error, core::reported_step(error, position_)};
  }
  void break_taken() override {}

  std::optional<ScanError> failure;

 private:
  const core::RunPosition& position_;
};

// The header line and the length of every record into the scan, each read at the step of
// the conversion that reads it, and the count found from them.
void read_the_file(textio::ChannelTable& channels, core::RunPosition& position,
                   std::string_view name, const conversion::ItemCountRequest& request,
                   ItemCountScan& scan) {
  position.step = kOpenStep;
  channels.open(kMeshFile, name, textio::ChannelMode::input);
  position.step = kHeaderStep;
  std::string line;
  channels.read_line(kMeshFile, line);
  const std::optional<conversion::UnifiedHeader> header = conversion::read_unified_header(line);
  position.step = kRecordStep;
  for (std::int64_t line_number = 2; !channels.at_end(kMeshFile); ++line_number) {
    channels.read_line(kMeshFile, line);
    scan.records.add(line_number, line.size());
  }
  scan.finding = conversion::find_item_count(header, scan.records, request);
}

}  // namespace

ItemCountScan scan_item_count(host::HostFiles& files, std::string_view name,
                              const conversion::ItemCountRequest& request) {
  ItemCountScan scan;
  textio::ChannelTable channels(files);
  core::RunPosition position;
  ScanEnding ending(position);
  program::drive_run([&] { read_the_file(channels, position, name, request, scan); }, channels,
                     ending);
  scan.failure = ending.failure;
  return scan;
}

}  // namespace zubrik::command_line
