/*
 * Puts what a scan or a reading check found into the middle of a failure line. The two public
 * functions return sentence fragments without a final full stop, and the kind of change picks the
 * detail that stands in the brackets of the change text. Nothing is read or kept here; the numbers
 * come from the structs passed in.
 */
#include "command_line/input_words.h"

namespace zubrik::command_line {
namespace {

std::string number(std::int64_t value) { return std::to_string(value); }

// Only exactly 1 takes the singular, so an empty file reads "0 records".
std::string records_text(std::int64_t records) {
  return number(records) + (records == 1 ? " record" : " records");
}

// What the run found otherwise, against what the item count was found from.
std::string change_text(const ReadingChange& change) {
  using Kind = ReadingChange::Kind;
  // What `expected` measures depends on the kind: a number of records for more_records and
  // fewer_records, a number of bytes for record_length.
  switch (change.kind) {
    case Kind::first_line: return "line 1 is not what it was when the item count was found";
    case Kind::more_records:
      return "line " + number(change.line) + " is a record beyond the " +
             records_text(change.expected) + " the item count was found from";
    case Kind::record_length:
      return "line " + number(change.line) + " has " + number(change.bytes) +
             " bytes, where every record had " + number(change.expected) +
             " when the item count was found";
    case Kind::fewer_records:
      return "it ended after " + records_text(change.records) + ", where the item count was found from " +
             number(change.expected);
    case Kind::record_lengths:
      return "its records' lengths are not those the item count was found from";
    case Kind::records_rewritten:
      return "its records were rewritten while it was converted";
  }
  return {};
}

}  // namespace

// Both line numbers count from 1 and are set, since the scan reports mixed line ends only after
// meeting each kind.
std::string mixed_line_ends_text(const MixedLineEnds& line_ends) {
  return "its lines end both in CR or CR LF (line " + number(line_ends.carriage_return_line) +
         ") and in LF alone (line " + number(line_ends.line_feed_line) +
         "); a file is read with LF line ends only when it holds no CR";
}

std::string changed_text(const ReadingChange& change) {
  return "it changed while it was read (" + change_text(change) +
         "); its outputs end there, each with its end-of-file byte";
}

}  // namespace zubrik::command_line
