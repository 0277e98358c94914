// Reading a mesh file once before its conversion, to decide its item count: the header
// line and the length of every record, cut into lines by the same channel rules as the
// conversion reads them with (CR or CR LF, NUL dropped, a final 0x1A), in bounded memory.
// Nothing is created; the file is only read.
#pragma once

#include <cstdint>
#include <string_view>

#include "conversion/item_count_finder.h"
#include "core/run_error.h"
#include "host/host_files.h"

namespace zubrik::command_line {

// A run-time error of the reading, with the step of the conversion that would meet it:
// 15 opening the file, 16 its header line, 51 a record.
struct ScanError {
  core::RunError error;
  std::uint16_t step = 0;
};

struct ItemCountScan {
  conversion::ItemCountFinding finding;
  // The lengths the finding was made from, which some refusals list.
  conversion::RecordLengths records;
  std::optional<ScanError> failure;  // when the file could not be read to its end
};

// `name` is the input's name as the channels are given it (CP932).
ItemCountScan scan_item_count(host::HostFiles& files, std::string_view name,
                              const conversion::ItemCountRequest& request);

}  // namespace zubrik::command_line
