/*
 * Works out how many area items a mesh file's records have, or builds the text that says why no
 * count can be given. RecordLengths::add gathers the record lengths line by line and
 * read_unified_header takes the width and line count from a header line; both must be done before
 * find_item_count is called. That function checks the line count first, then asks either the
 * header or the records for a count, and last weighs the answer against the request. Failures are
 * returned as refusal text, not raised.
 */
#include "conversion/item_count_finder.h"

#include <algorithm>

namespace zubrik::conversion {
namespace {

// A right-aligned number in the byte positions from..to (from 1), blanks before it.
std::optional<std::int64_t> number_field(std::string_view line, std::size_t from, std::size_t to) {
  // The line must reach the field's last byte; a line that ends inside the field gives nothing,
  // not a shortened number.
  if (line.size() < to) return std::nullopt;
  const std::string_view field = line.substr(from - 1, to - from + 1);
  const std::size_t first_digit = field.find_first_not_of(' ');
  if (first_digit == std::string_view::npos) return std::nullopt;
  std::int64_t value = 0;
  for (const char byte : field.substr(first_digit)) {
    // Blanks are skipped only in front, so " 230" gives 230 while "23 0" or "230 " gives nothing.
    // A sign is refused too, which keeps the value from being negative.
    if (byte < '0' || byte > '9') return std::nullopt;
    value = value * 10 + (byte - '0');
  }
  return value;
}

std::string lines_text(const RecordLengths::Length& length) {
  std::string text =
      std::to_string(length.records) + (length.records == 1 ? " record" : " records");
  // No more line numbers exist than add() kept: with 98 records five are listed and ", ..."
  // follows, with exactly five there are no dots.
  const auto shown =
      static_cast<std::size_t>(std::min<std::int64_t>(length.records, RecordLengths::kLinesKept));
  text += shown == 1 ? ": line " : ": lines ";
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(length.first_lines[i]);
  }
  if (length.records > static_cast<std::int64_t>(shown)) text += ", ...";
  return text;
}

// "230 bytes (98 records: lines 2, 3, 4, 5, 7, ...), 237 bytes (2 records: lines 6, 99)",
// leaving out the length `except` when there is one.
std::string lengths_text(const RecordLengths& records, std::optional<std::int64_t> except) {
  std::string text;
  for (const RecordLengths::Length& length : records.lengths()) {
    // The excepted length is the one the header names, so the message lists just the records that
    // disagree with it.
    if (except && length.bytes == *except) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(length.bytes) + " bytes (" + lines_text(length) + ")";
  }
  if (records.other_lengths() > 0) {
    text += ", and " + std::to_string(records.other_lengths()) + " records of further lengths";
  }
  return text;
}

std::string items_text(int items) {
  return std::to_string(items) + (items == 1 ? " item" : " items");
}

const std::string kLayoutRule = "a record for N items is 7N + 125 bytes";

const std::string kCellsOnlyLayout =
    "cell codes from byte 21 (line width 120, no area items): this layout is not one the "
    "program converts";

// What the file says of its item count: a count, or why it says none.
struct FileSays {
  // Either items and source are filled or refusal is; find_item_count relies on this when it
  // copies items and refusal together.
  std::optional<int> items;
  std::string source;         // "the header's line width 230", "every record (230 bytes)"
  std::string refusal;        // when there is no count
  // Set only for a file without header and records, the one case where --items is accepted with
  // nothing to compare it to.
  bool says_nothing = false;  // neither a unified header nor a record
};

FileSays what_the_header_says(const UnifiedHeader& header, const RecordLengths& records) {
  const std::string width = std::to_string(header.line_width);
  // Tested before the general rule, which would also refuse 120 (120 - 125 is negative) but with
  // the less telling message that the width fits no item count.
  if (header.line_width == kCellsOnlyLineWidth) return {std::nullopt, "", kCellsOnlyLayout};
  const std::optional<int> items = items_for_record_length(header.line_width);
  if (!items) {
    return {std::nullopt, "",
            "the header's line width " + width + " fits no item count (" + kLayoutRule + ")"};
  }
  // A file with a header but no records counts as agreeing, so the header's width alone then gives
  // the count. Otherwise one single length must have been seen, and it must be the header's.
  const bool all_agree =
      records.lengths().empty() || (records.lengths().size() == 1 && records.other_lengths() == 0 &&
                                    records.lengths()[0].bytes == header.line_width);
  if (!all_agree) {
    return {std::nullopt, "",
            "the header's line width is " + width + " (" + items_text(*items) +
                "), but the file holds records of " + lengths_text(records, header.line_width)};
  }
  return {items, "the header's line width " + width, ""};
}

FileSays what_the_records_say(const RecordLengths& records) {
  if (records.records() == 0) {
    return {std::nullopt, "",
            "neither a unified-layout header nor a record to find the item count from; give "
            "--items N",
            true};
  }
  // Without a header no length has precedence over another, so a mixed file is refused and all
  // kept lengths are listed, with no exception.
  if (records.lengths().size() > 1 || records.other_lengths() > 0) {
    return {std::nullopt, "",
            "records of different lengths (" + kLayoutRule +
                "): " + lengths_text(records, std::nullopt)};
  }
  // Safe to index: at least one record was added, and the first add() always stores its length.
  const std::int64_t bytes = records.lengths()[0].bytes;
  if (bytes == kCellsOnlyLineWidth) return {std::nullopt, "", kCellsOnlyLayout};
  const std::optional<int> items = items_for_record_length(bytes);
  if (!items) {
    return {
        std::nullopt, "",
        "records of " + std::to_string(bytes) + " bytes fit no item count (" + kLayoutRule + ")"};
  }
  return {items, "every record (" + std::to_string(bytes) + " bytes)", ""};
}

}  // namespace

// Inverts record_length_for. A length of 230 leaves 105 bytes beside the fixed part, and 105 / 7 =
// 15 items; 231 leaves a remainder and gives nothing.
std::optional<int> items_for_record_length(std::int64_t length) {
  const std::int64_t beside = length - kRecordBytesBesideItems;
  // At least one whole item is required, so 125 bytes, which would mean zero items, is refused as
  // well.
  if (beside < kBytesPerItem || beside % kBytesPerItem != 0) return std::nullopt;
  const std::int64_t items = beside / kBytesPerItem;
  // 32767 is the largest std::int16_t, the type in which LayerWriter takes the item count and the
  // item index.
  if (items > 32767) return std::nullopt;
  return static_cast<int>(items);
}

std::optional<UnifiedHeader> read_unified_header(std::string_view line) {
  if (line.size() < 41 || line.substr(0, 3) != "H  ") return std::nullopt;
  const std::optional<std::int64_t> kind = number_field(line, 24, 25);
  const std::optional<std::int64_t> width = number_field(line, 30, 33);
  const std::optional<std::int64_t> count = number_field(line, 34, 41);
  // Comparing an empty optional with 4 yields unequal, so an unreadable kind is refused by the
  // same test as a different kind.
  if (kind != 4 || !width || !count) return std::nullopt;
  return UnifiedHeader{*width, *count};
}

void RecordLengths::add(std::int64_t line, std::size_t bytes) {
  ++records_;
  const auto length = static_cast<std::int64_t>(bytes);
  auto seen = std::find_if(lengths_.begin(), lengths_.end(),
                           [&](const Length& l) { return l.bytes == length; });
  if (seen == lengths_.end()) {
    // Once eight distinct lengths are kept, a record of a ninth is only counted. The counter
    // therefore holds records, not lengths, while records of the eight kept lengths are still
    // tallied in their entries.
    if (lengths_.size() == kLengthsKept) {
      ++other_lengths_;
      return;
    }
    lengths_.push_back(Length{length, 0, {}});
    // push_back may move the elements, so the iterator is taken anew instead of reusing the one
    // from the search.
    seen = lengths_.end() - 1;
  }
  // The count before the increment is also the next free slot: the first record goes to index 0,
  // the fifth to index 4, and later ones leave the array alone.
  if (seen->records < static_cast<std::int64_t>(kLinesKept)) {
    seen->first_lines[seen->records] = line;
  }
  ++seen->records;
}

ItemCountFinding find_item_count(const std::optional<UnifiedHeader>& header,
                                 const RecordLengths& records, const ItemCountRequest& request) {
  ItemCountFinding finding;
  // The header's count includes its own line: 98 records match a header that says 99. This check
  // comes before --trust-items is looked at, so trusting the given count does not excuse a wrong
  // number of lines; only --allow-short does, and it leaves a note.
  if (header && header->line_count != records.records() + 1) {
    const std::string lines = "the header says " + std::to_string(header->line_count) +
                              " lines, the file holds " + std::to_string(records.records() + 1);
    if (!request.allow_short) {
      finding.refusal = lines + " (a truncated download?); --allow-short converts what is there";
      return finding;
    }
    finding.note = lines;
  }
  // A trusted count is taken without asking the file, so even the cells-only layout or mixed
  // lengths do not stop it. --trust-items without --items has no effect.
  if (request.given && request.trust_given) {
    finding.items = request.given;
    return finding;
  }

  const FileSays says =
      header ? what_the_header_says(*header, records) : what_the_records_say(records);
  if (!request.given) {
    finding.items = says.items;
    finding.refusal = says.refusal;
    return finding;
  }
  if (says.items && *says.items != *request.given) {
    finding.refusal = "--items " + std::to_string(*request.given) + " given, but " + says.source +
                      " says " + items_text(*says.items) + "; --trust-items converts with " +
                      std::to_string(*request.given);
    return finding;
  }
  // The file was readable but gave no usable count, so a given count alone is not enough and the
  // refusal names the option that overrides it.
  if (!says.items && !says.says_nothing) {
    finding.refusal = says.refusal + "; --trust-items converts with --items " +
                      std::to_string(*request.given) + " anyway";
    return finding;
  }
  // Reached when the file's count equals the given one, or when the file says nothing at all.
  finding.items = request.given;
  return finding;
}

}  // namespace zubrik::conversion
