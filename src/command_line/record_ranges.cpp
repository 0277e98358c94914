#include "command_line/record_ranges.h"

#include <algorithm>
#include <string>

#include "textio/channel_table.h"

namespace zubrik::command_line {
namespace {

constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;

// The bytes read at once while looking for a line end.
constexpr std::size_t kLookBytes = 65536;

// The bytes of `file` from `offset`, up to `size`; nothing when the read is refused.
std::optional<std::string> bytes_at(host::HostFiles& files, host::FileHandle file,
                                    std::uint64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  const host::HostResult<std::size_t> got = files.read_at(file, offset, bytes.data(), size);
  if (!got.ok) return std::nullopt;
  bytes.resize(got.value);
  return bytes;
}

// Behind the first line's end: its CR (and an LF behind it) or its LF. A line longer
// than the channels read fails the run at step 16; it is left to the serial run.
std::optional<std::uint64_t> header_end(host::HostFiles& files, host::FileHandle file) {
  const std::optional<std::string> start = bytes_at(files, file, 0, textio::kLongestLine + 2);
  if (!start) return std::nullopt;
  const std::size_t end = start->find_first_of(std::string_view("\r\n", 2));
  if (end == std::string::npos || end + 1 >= start->size()) return std::nullopt;
  if ((*start)[end] == kCR && (*start)[end + 1] == kLF) return end + 2;
  return end + 1;
}

// Behind the first LF at or after `from`, below `length`; nothing when there is none.
std::optional<std::uint64_t> behind_line_feed(host::HostFiles& files, host::FileHandle file,
                                              std::uint64_t from, std::uint64_t length) {
  while (from < length) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(kLookBytes, length - from));
    const std::optional<std::string> bytes = bytes_at(files, file, from, size);
    if (!bytes || bytes->empty()) return std::nullopt;
    const std::size_t found = bytes->find(kLF);
    if (found != std::string::npos) return from + found + 1;
    from += bytes->size();
  }
  return std::nullopt;
}

}  // namespace

std::optional<InputRanges> cut_into_ranges(host::HostFiles& files, host::FileHandle file,
                                           std::uint64_t length, std::size_t count) {
  const std::optional<std::uint64_t> header = header_end(files, file);
  if (!header || *header >= length || count == 0) return std::nullopt;
  InputRanges cut;
  cut.header_end = *header;
  const std::uint64_t records_bytes = length - *header;
  std::uint64_t start = *header;
  for (std::size_t share = 1; share < count; ++share) {
    const std::uint64_t target = *header + records_bytes / count * share;
    if (target <= start) continue;
    // The line end just before the target counts too: its line begins at the target.
    const std::optional<std::uint64_t> point = behind_line_feed(files, file, target - 1, length);
    if (!point || *point >= length) break;
    cut.ranges.push_back({start, *point});
    start = *point;
  }
  cut.ranges.push_back({start, length});
  return cut;
}

}  // namespace zubrik::command_line
