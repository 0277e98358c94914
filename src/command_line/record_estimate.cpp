#include "command_line/record_estimate.h"

#include "conversion/item_count_finder.h"

namespace zubrik::command_line {
namespace {

// The line at the start of `text`, without its line end, and its length with it; no line
// end in `text` means the line is not known whole.
struct Line {
  std::string_view text;
  std::size_t length_with_end = 0;
  bool whole = false;
};

Line first_line(std::string_view text) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return {text, text.size(), false};
  std::string_view line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return {line, end + 1, true};
}

}  // namespace

std::uint64_t estimated_records(std::string_view start, std::uint64_t length) {
  const Line header = first_line(start);
  if (const auto unified = conversion::read_unified_header(header.text)) {
    return unified->line_count > 1 ? static_cast<std::uint64_t>(unified->line_count - 1) : 0;
  }
  if (!header.whole) return 0;
  const Line record = first_line(start.substr(header.length_with_end));
  if (record.text.empty()) return 0;
  if (!record.whole) return 1;  // a record longer than the bytes read: one at least
  const std::uint64_t after_header = length - header.length_with_end;
  // The last record may lack its line end: count a started line as a record.
  return (after_header + record.length_with_end - 1) / record.length_with_end;
}

}  // namespace zubrik::command_line
