/*
 * Writes the two layers as print items, one call for each line, block part or row piece, on the
 * channel the caller names. Constant lines share one path through line(); keyed and cell rows are
 * first put together in a small buffer on the stack and then handed over as one item. The object
 * keeps only its settings and the cache of coordinate texts, not what has been written, so the
 * caller is responsible for the order of the calls. The choice of join keys made at construction
 * must fit the calls made later.
 */
#include "conversion/layer_writer.h"

#include <cstring>

#include "core/error_numbers.h"
#include "core/run_error.h"
#include "textio/number_reading.h"
#include "textio/print_items.h"

namespace zubrik::conversion {

namespace errors = core::errors;

using textio::OutputStatement;
using textio::PicturedStatement;
using textio::Separator;

namespace {

// Whole lines, each a string item with its line end: written as they stand.
constexpr std::string_view kEmptyLine = "\r\n";
constexpr std::string_view kVersionLine = "Version 300\r\n";
constexpr std::string_view kCharsetLine = "Charset \"WindowsJapanese\"\r\n";
constexpr std::string_view kDelimiterLine = "Delimiter \",\"\r\n";
constexpr std::string_view kColumnsKeyword = "Columns";
constexpr std::string_view kColumnIndent = "  ";
constexpr std::string_view kIntegerColumnType = " Integer";
// The cell layer's count is part of a constant text, so no blank follows it, whereas the area
// layer's count is an integer item.
constexpr std::string_view kCellColumnsLine = "Columns 1\r\n";
constexpr std::string_view kKeyedCellColumnsLine = "Columns 2\r\n";
constexpr std::string_view kCellColumnLine = "  code char(2)\r\n";
constexpr std::string_view kDataLine = "Data\r\n";
constexpr std::string_view kRegionLine = "Region  1\r\n";
constexpr std::string_view kPointCountLine = "  5\r\n";
constexpr std::string_view kEmptyCodeRow = "\"\"\r\n";
constexpr std::string_view kValueSeparator = ",";

constexpr int kColumnNameBase = 64;  // item 1 is "A"
constexpr int kLastByteCode = 255;

}  // namespace

// The channel table is held by reference and must outlive the writer. The CoordSys line is looked
// up once here, so both layers name the same datum.
LayerWriter::LayerWriter(textio::ChannelTable& channels, Datum datum, JoinKeys keys)
    : channels_(channels),
      coordinate_fields_(textio::kCoordinatePicture),
      coordinate_system_line_(datum_row(datum).coordinate_system_line),
      keys_(keys) {}

void LayerWriter::line(int channel, std::string_view line) {
  OutputStatement(channels_, channel).line_item(line);
}

void LayerWriter::version_line(int channel) { line(channel, kVersionLine); }
void LayerWriter::charset_line(int channel) { line(channel, kCharsetLine); }
void LayerWriter::delimiter_line(int channel) { line(channel, kDelimiterLine); }
void LayerWriter::coordinate_system_line(int channel) { line(channel, coordinate_system_line_); }

// Leaves the line open: column_count must be the next call on this channel to finish it.
void LayerWriter::columns_keyword(int channel) {
  OutputStatement(channels_, channel).string_item(kColumnsKeyword, Separator::same_line);
}

// The sum is taken in 32 bits, so the largest 16-bit item count plus 2 does not overflow. Five
// items with keys give 7.
void LayerWriter::column_count(int channel, std::int16_t item_count) {
  // The key columns are counted on top of the item count, whatever the item lines are.
  const std::int32_t key_columns = keys_ == JoinKeys::written ? kAreaKeyColumns : 0;
  OutputStatement(channels_, channel).integer_item(item_count + key_columns, Separator::end_of_line);
}

// Does not look at keys_: calling it in a run without join keys would name two columns that
// column_count has not counted.
void LayerWriter::area_key_column_lines(int channel) {
  // One line item a line, as every constant line is written.
  const std::size_t first_line_end = kAreaKeyColumnLines.find('\n') + 1;
  // The first line is 14 characters and CR LF, so its '\n' is at index 15 and the cut falls at 16.
  line(channel, kAreaKeyColumnLines.substr(0, first_line_end));
  line(channel, kAreaKeyColumnLines.substr(first_line_end));
}

void LayerWriter::area_column_line(int channel, std::int16_t item_index) {
  OutputStatement statement(channels_, channel);
  statement.string_item(kColumnIndent, Separator::same_line);
  // The name byte is formed after the indent is written: item 192 leaves "  " behind.
  const std::int16_t code = textio::round_half_away_16(kColumnNameBase + item_index);
  // Item 191 gives 64 + 191 = 255, the last code that fits a byte; item 192 gives 256 and raises.
  // Past item 26 the names run on beyond "Z": item 27 is "[" (91).
  if (code > kLastByteCode)
    core::raise_run_error(errors::kInvalidArgument, core::Detail::column_name_code);
  // Through unsigned char, so that codes from 128 to 255 keep their byte where char is signed.
  const char name = static_cast<char>(static_cast<unsigned char>(code));
  statement.string_item(std::string_view(&name, 1), Separator::same_line);
  statement.string_item(kIntegerColumnType, Separator::end_of_line);
}

// Tests keys_ as cell_column_line does; the two must agree, or the count would not match the
// columns named.
void LayerWriter::cell_columns_line(int channel) {
  line(channel, keys_ == JoinKeys::written ? kKeyedCellColumnsLine : kCellColumnsLine);
}

void LayerWriter::cell_column_line(int channel) {
  if (keys_ == JoinKeys::written) line(channel, kCellKeyColumnLine);
  line(channel, kCellColumnLine);
}
void LayerWriter::data_line(int channel) { line(channel, kDataLine); }
void LayerWriter::empty_line(int channel) { line(channel, kEmptyLine); }
void LayerWriter::region_line(int channel) { line(channel, kRegionLine); }
void LayerWriter::point_count_line(int channel) { line(channel, kPointCountLine); }

// Both fields belong to one statement, and only the latitude ends the line. The longitude comes
// first, in the argument order as in the file.
void LayerWriter::coordinate_line(int channel, double longitude, double latitude) {
  PicturedStatement statement(channels_, channel, coordinate_fields_);
  statement.pictured_item(longitude, Separator::same_line);
  statement.pictured_item(latitude, Separator::end_of_line);
}

// Neither code is measured here: the buffer holds exactly 1 + 8 + 3 + 5 + 2 = 19 bytes, so the
// mesh code may have at most 8 bytes and the administrative code at most 5. The text already ends
// with a comma, so the first area_value follows without a separator.
void LayerWriter::area_keys(int channel, std::string_view mesh_code,
                            std::string_view administrative_code) {
  char keys[kLongestAreaKeys];
  const std::size_t length = form_area_keys(keys, mesh_code, administrative_code);
  OutputStatement(channels_, channel).string_item({keys, length}, Separator::same_line);
}

void LayerWriter::area_value(int channel, std::int32_t value) {
  OutputStatement(channels_, channel).integer_item(value, Separator::same_line);
}

// Belongs between two values; one after the last value would add an empty column to the row.
void LayerWriter::area_value_separator(int channel) {
  OutputStatement(channels_, channel).string_item(kValueSeparator, Separator::same_line);
}

// Keys, values and separators all leave the line open; this ends it.
void LayerWriter::end_of_area_row(int channel) {
  OutputStatement(channels_, channel).line_item(kEmptyLine);
}

void LayerWriter::cell_row(int channel, std::string_view cell_code) {
  OutputStatement statement(channels_, channel);
  // Must come before the row is formed, since an empty code has no first byte to read.
  if (cell_code.empty()) {  // a cell beyond the record's end
    statement.line_item(kEmptyCodeRow);
    return;
  }
  // The code between double quotes, and the line end.
  const char row[] = {'"', cell_code[0], '"', '\r', '\n'};
  statement.line_item(std::string_view(row, sizeof row));
}

// The row and column must be 0 to 9, as each becomes a single digit. Mesh 53394510, row 0, column
// 9 and code A give "5339451009","A" and CR LF: 13 + 5 = 18 bytes, within the buffer's 19.
void LayerWriter::keyed_cell_row(int channel, std::string_view mesh_code, int row, int column,
                                 std::string_view cell_code) {
  char keyed[kLongestCellKey + sizeof "\"F\"\r\n"];
  std::size_t length = form_cell_key(keyed, mesh_code, row, column);
  keyed[length++] = '"';
  if (!cell_code.empty()) keyed[length++] = cell_code[0];  // none beyond the record's end
  // Three bytes, leaving out the literal's terminating zero.
  std::memcpy(keyed + length, "\"\r\n", 3);
  length += 3;
  OutputStatement(channels_, channel).line_item(std::string_view(keyed, length));
}

}  // namespace zubrik::conversion
