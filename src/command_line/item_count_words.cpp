/*
 * Turns the outcome of the item count into the text of a refusal or a note. The outcome picks the
 * sentence, and small helpers supply the parts that several outcomes share, such as the layout
 * rule, the list of lengths and the hint about --trust-items. Outcomes that let the file be
 * converted give an empty refusal, and only a differing line count that was accepted gives a note.
 * Which fields of the finding are read depends on its outcome, so the two must be filled in
 * together.
 */
#include "command_line/item_count_words.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "conversion/mesh_record.h"

namespace zubrik::command_line {
namespace {

using conversion::CountSource;
using conversion::ItemCountFinding;
using conversion::ItemCountOutcome;
using conversion::RecordLengths;

std::string number(std::int64_t value) { return std::to_string(value); }

std::string items_text(int items) { return number(items) + (items == 1 ? " item" : " items"); }

// "98 records: lines 2, 3, 4, 5, 7, ...", "1 record: line 6".
std::string lines_text(const RecordLengths::Length& length) {
  std::string text = number(length.records) + (length.records == 1 ? " record" : " records");
  // At most kLinesKept line numbers are listed, the bound on what first_lines is read for; the
  // number in front still counts every record of this length, and the ", ..." below shows that
  // some lines are left out.
  const auto shown =
      static_cast<std::size_t>(std::min<std::int64_t>(length.records, RecordLengths::kLinesKept));
  text += shown == 1 ? ": line " : ": lines ";
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += ", ";
    text += number(length.first_lines[i]);
  }
  if (length.records > static_cast<std::int64_t>(shown)) text += ", ...";
  return text;
}

// "230 bytes (98 records: lines 2, 3, 4, 5, 7, ...), 237 bytes (2 records: lines 6, 99)",
// leaving out the length `except` when there is one.
std::string lengths_text(const RecordLengths& records, std::optional<std::int64_t> except) {
  std::string text;
  for (const RecordLengths::Length& length : records.lengths()) {
    // The refusal against the header leaves out the header's own length, so that the list holds
    // only the records that contradict it.
    if (except && length.bytes == *except) continue;
    if (!text.empty()) text += ", ";
    text += number(length.bytes) + " bytes (" + lines_text(length) + ")";
  }
  // Records whose lengths have no entry of their own in the list appear only as this total,
  // without their lengths or lines.
  if (records.other_lengths() > 0) {
    text += ", and " + number(records.other_lengths()) + " records of further lengths";
  }
  return text;
}

// "a record for N items is 7N + 125 bytes"
std::string layout_rule() {
  return "a record for N items is " + number(conversion::kAreaFieldLength) + "N + " +
         number(conversion::record_length(0)) + " bytes";
}

// "the header says 101 lines, the file holds 58"
std::string line_counts_text(const ItemCountFinding& finding) {
  return "the header says " + number(finding.header_lines) + " lines, the file holds " +
         number(finding.lines_held);
}

// Where the file says its count: "the header's line width 230", "every record (230 bytes)".
std::string source_text(const ItemCountFinding& finding) {
  // `length` is one number with two origins: the width the header states, or the length all the
  // records share. The source tells which, and so how it is worded.
  switch (finding.source) {
    case CountSource::header_line_width: return "the header's line width " + number(finding.length);
    case CountSource::every_record: return "every record (" + number(finding.length) + " bytes)";
  }
  return {};
}

// The refusals by the file's layout end with what a given count would do.
std::string trusted_anyway_text(const ItemCountFinding& finding) {
  // Without a given count there is nothing for --trust-items to convert with, so the refusal then
  // ends without the hint.
  if (!finding.given) return {};
  return "; --trust-items converts with --items " + number(*finding.given) + " anyway";
}

std::string cells_only_text() {
  return "cell codes from byte " + number(conversion::kCellsOnlyCellBlockStart) + " (line width " +
         number(conversion::kCellsOnlyRecordLength) +
         ", no area items): this layout is not one the program converts";
}

// The verb belongs to each variant because the subjects differ in number: "line width 231 fits",
// but "records of 231 bytes fit". 231 is such a length, as 231 - 125 = 106 is no multiple of 7.
std::string fits_no_count_text(const ItemCountFinding& finding) {
  const std::string what = finding.source == CountSource::header_line_width
                               ? "the header's line width " + number(finding.length) + " fits"
                               : "records of " + number(finding.length) + " bytes fit";
  return what + " no item count (" + layout_rule() + ")";
}

}  // namespace

// The switch has no default, so that a compiler can warn of an outcome added without words; the
// return behind it serves only a value outside the enumeration.
std::string refusal_text(const ItemCountFinding& finding, const RecordLengths& records) {
  switch (finding.outcome) {
    case ItemCountOutcome::counted:
    case ItemCountOutcome::counted_although_line_count_differs: return {};
    case ItemCountOutcome::line_count_differs:
      return line_counts_text(finding) +
             " (a truncated download?); --allow-short converts what is there";
    case ItemCountOutcome::nothing_to_count_from:
      return "neither a unified-layout header nor a record to find the item count from; give "
             "--items N";
    case ItemCountOutcome::given_against_the_file:
      // `given` is read here without a test, so a finding with this outcome must carry the count
      // from --items. The other refusals go through trusted_anyway_text, which allows for its
      // absence.
      return "--items " + number(*finding.given) + " given, but " + source_text(finding) +
             " says " + items_text(finding.file_items) + "; --trust-items converts with " +
             number(*finding.given);
    case ItemCountOutcome::cells_only_layout:
      return cells_only_text() + trusted_anyway_text(finding);
    case ItemCountOutcome::length_fits_no_count:
      return fits_no_count_text(finding) + trusted_anyway_text(finding);
    case ItemCountOutcome::records_against_header:
      return "the header's line width is " + number(finding.length) + " (" +
             items_text(finding.file_items) + "), but the file holds records of " +
             lengths_text(records, finding.length) + trusted_anyway_text(finding);
    case ItemCountOutcome::records_of_different_lengths:
      return "records of different lengths (" + layout_rule() +
             "): " + lengths_text(records, std::nullopt) + trusted_anyway_text(finding);
  }
  return {};
}

// Holds only the two line counts, as in "the header says 101 lines, the file holds 58"; every
// other outcome, refusals included, gives an empty note.
std::string note_text(const ItemCountFinding& finding) {
  if (finding.outcome != ItemCountOutcome::counted_although_line_count_differs) return {};
  return line_counts_text(finding);
}

}  // namespace zubrik::command_line
