/*
 * Works out how many area fields each mesh record has, or the reason no count can be given. Header
 * fields and record lengths are gathered first: the header is parsed from its line, and lengths
 * are tallied per distinct value, with tallies of separate stretches joined in file order. The
 * decision then compares line counts, takes what the file says from its header or else its
 * records, and weighs that against a given count. Each way out is a finding whose outcome tells
 * which of its other values were filled in.
 */
#include "conversion/item_count_finder.h"

#include <algorithm>
#include <limits>

#include "conversion/mesh_record.h"

namespace zubrik::conversion {
namespace {

// The console takes the item count as a 16-bit integer.
constexpr std::int64_t kMostItems = std::numeric_limits<std::int16_t>::max();

// A right-aligned number in the byte positions from..to (from 1), blanks before it.
std::optional<std::int64_t> number_field(std::string_view line, std::size_t from, std::size_t to) {
  // The whole span must be present, so a line that ends inside the field gives nothing rather than
  // a shortened number. Blanks are allowed only in front: "  12" gives 12, while "12  " and an
  // all-blank field give nothing. The widest span read here is 8 digits, far within 64 bits.
  if (line.size() < to) return std::nullopt;
  const std::string_view field = line.substr(from - 1, to - from + 1);
  const std::size_t first_digit = field.find_first_not_of(' ');
  if (first_digit == std::string_view::npos) return std::nullopt;
  std::int64_t value = 0;
  for (const char byte : field.substr(first_digit)) {
    if (byte < '0' || byte > '9') return std::nullopt;
    value = value * 10 + (byte - '0');
  }
  return value;
}

ItemCountFinding counted(int items) {
  ItemCountFinding finding;
  finding.outcome = ItemCountOutcome::counted;
  finding.items = items;
  return finding;
}

ItemCountFinding refused(ItemCountOutcome outcome) {
  ItemCountFinding finding;
  finding.outcome = outcome;
  return finding;
}

// A refusal by what the file shows at `length`, said by `source`.
ItemCountFinding refused_at(ItemCountOutcome outcome, CountSource source, std::int64_t length) {
  ItemCountFinding finding = refused(outcome);
  finding.source = source;
  finding.length = length;
  return finding;
}

// What the file says of its item count: a count, where it says it and at which length,
// or the refusal that says why it says none.
struct FileSays {
  std::optional<int> items;
  CountSource source = CountSource::header_line_width;
  std::int64_t length = 0;
  ItemCountFinding refusal;  // when there is no count
};

FileSays says_none(const ItemCountFinding& refusal) {
  FileSays says;
  says.refusal = refusal;
  return says;
}

bool is_cells_only(std::int64_t length) { return length == kCellsOnlyRecordLength; }

FileSays what_the_header_says(const UnifiedHeader& header, const RecordLengths& records) {
  constexpr CountSource source = CountSource::header_line_width;
  const std::int64_t width = header.line_width;
  // Tested before the length formula, so that this width gets its own outcome whatever the formula
  // would make of it.
  if (is_cells_only(width)) {
    return says_none(refused_at(ItemCountOutcome::cells_only_layout, source, width));
  }
  const std::optional<int> items = items_for_record_length(width);
  if (!items) return says_none(refused_at(ItemCountOutcome::length_fits_no_count, source, width));
  // Agreement needs either no records at all, in which case the header's width stands alone, or
  // one single length equal to that width. One record of another length is enough to refuse.
  const bool all_agree =
      records.lengths().empty() || (records.lengths().size() == 1 && records.other_lengths() == 0 &&
                                    records.lengths()[0].bytes == width);
  if (!all_agree) {
    ItemCountFinding refusal = refused_at(ItemCountOutcome::records_against_header, source, width);
    refusal.file_items = *items;
    return says_none(refusal);
  }
  return {items, source, width, {}};
}

FileSays what_the_records_say(const RecordLengths& records) {
  constexpr CountSource source = CountSource::every_record;
  if (records.records() == 0) return says_none(refused(ItemCountOutcome::nothing_to_count_from));
  if (records.lengths().size() > 1 || records.other_lengths() > 0) {
    return says_none(refused(ItemCountOutcome::records_of_different_lengths));
  }
  // At least one record was added and no second length was met, so the first entry exists and
  // describes every record.
  const std::int64_t bytes = records.lengths()[0].bytes;
  if (is_cells_only(bytes)) {
    return says_none(refused_at(ItemCountOutcome::cells_only_layout, source, bytes));
  }
  const std::optional<int> items = items_for_record_length(bytes);
  if (!items) return says_none(refused_at(ItemCountOutcome::length_fits_no_count, source, bytes));
  return {items, source, bytes, {}};
}

// The count by the file and the given count, the line count aside.
ItemCountFinding decide(const std::optional<UnifiedHeader>& header, const RecordLengths& records,
                        const ItemCountRequest& request) {
  // A trusted count is returned before the layout is looked at, so none of the layout refusals
  // below can arise. Only the line count comparison in find_item_count still applies to it.
  if (request.given && request.trust_given) return counted(*request.given);
  const FileSays says =
      header ? what_the_header_says(*header, records) : what_the_records_say(records);
  if (!request.given) return says.items ? counted(*says.items) : says.refusal;
  const int given = *request.given;
  if (says.items) {
    if (*says.items == given) return counted(given);
    // For example, a width of 146 says 3 items; with 4 given, the refusal carries length 146,
    // file_items 3 and given 4.
    ItemCountFinding refusal =
        refused_at(ItemCountOutcome::given_against_the_file, says.source, says.length);
    refusal.file_items = *says.items;
    refusal.given = given;
    return refusal;
  }
  // A file that says nothing leaves the given count unchecked.
  if (says.refusal.outcome == ItemCountOutcome::nothing_to_count_from) return counted(given);
  ItemCountFinding refusal = says.refusal;
  refusal.given = given;  // which could be trusted over the file's layout
  return refusal;
}

}  // namespace

std::optional<int> items_for_record_length(std::int64_t length) {
  // With the 7N + 125 layout, 146 bytes leave 21 for the area fields, which is 3 items; 150 leave
  // 25, no multiple of 7, and give nothing. A length below the fixed part makes this negative, and
  // the lower bound rejects that along with a record of zero items.
  const std::int64_t area_bytes = length - record_length(0);
  if (area_bytes < kAreaFieldLength || area_bytes % kAreaFieldLength != 0) return std::nullopt;
  const std::int64_t items = area_bytes / kAreaFieldLength;
  if (items > kMostItems) return std::nullopt;
  return static_cast<int>(items);
}

std::optional<UnifiedHeader> read_unified_header(std::string_view line) {
  if (line.size() < 41 || line.substr(0, 3) != "H  ") return std::nullopt;
  const std::optional<std::int64_t> kind = number_field(line, 24, 25);
  const std::optional<std::int64_t> width = number_field(line, 30, 33);
  const std::optional<std::int64_t> count = number_field(line, 34, 41);
  // An unreadable kind is an empty optional, which compares unequal to 4, so it is turned away
  // here as well.
  if (kind != 4 || !width || !count) return std::nullopt;
  return UnifiedHeader{*width, *count};
}

void RecordLengths::add(std::int64_t line, std::size_t bytes) {
  ++records_;
  const auto length = static_cast<std::int64_t>(bytes);
  auto seen = std::find_if(lengths_.begin(), lengths_.end(),
                           [&](const Length& l) { return l.bytes == length; });
  if (seen == lengths_.end()) {
    // Once the table is full, a new length is only counted, which bounds the memory; lengths
    // already in the table are still found above and go on being tallied.
    if (lengths_.size() == kLengthsKept) {
      ++other_lengths_;
      return;
    }
    lengths_.push_back(Length{length, 0, {}});
    seen = lengths_.end() - 1;
  }
  // The tally before its increment is the index of the next free slot, so the increment must come
  // last.
  if (seen->records < static_cast<std::int64_t>(kLinesKept)) {
    seen->first_lines[seen->records] = line;
  }
  ++seen->records;
}

void RecordLengths::join(const RecordLengths& later, std::int64_t lines_before) {
  records_ += later.records_;
  other_lengths_ += later.other_lengths_;
  for (const Length& length : later.lengths_) {
    auto seen = std::find_if(lengths_.begin(), lengths_.end(),
                             [&](const Length& l) { return l.bytes == length.bytes; });
    if (seen == lengths_.end()) {
      if (lengths_.size() == kLengthsKept) {
        other_lengths_ += length.records;
        continue;
      }
      lengths_.push_back(Length{length.bytes, 0, {}});
      seen = lengths_.end() - 1;
    }
    const std::int64_t kept = std::min<std::int64_t>(length.records, kLinesKept);
    for (std::int64_t i = 0; i < kept && seen->records + i < static_cast<std::int64_t>(kLinesKept); ++i) {
      seen->first_lines[seen->records + i] = lines_before + length.first_lines[i];
    }
    seen->records += length.records;
  }
}

ItemCountFinding find_item_count(const std::optional<UnifiedHeader>& header,
                                 const RecordLengths& records, const ItemCountRequest& request) {
  // The records plus the header line, to match the header's own count, which includes itself.
  // Without a header the sum is not compared.
  const std::int64_t lines_held = records.records() + 1;
  const bool lines_differ = header && header->line_count != lines_held;
  if (lines_differ && !request.allow_short) {
    ItemCountFinding refusal = refused(ItemCountOutcome::line_count_differs);
    refusal.header_lines = header->line_count;
    refusal.lines_held = lines_held;
    return refusal;
  }
  ItemCountFinding finding = decide(header, records, request);
  // Only a successful count is relabelled; a refusal from decide keeps its own outcome, and the
  // differing line counts are then not reported.
  if (lines_differ && finding.outcome == ItemCountOutcome::counted) {
    finding.outcome = ItemCountOutcome::counted_although_line_count_differs;
    finding.header_lines = header->line_count;
    finding.lines_held = lines_held;
  }
  return finding;
}

}  // namespace zubrik::conversion
