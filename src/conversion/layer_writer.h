// The two MapInfo Interchange layers, line by line. Every line ends with CR LF; every
// number follows the print items' rules; each call is a fixed sequence of print items on
// the channel named, and the conversion run calls them at its numbered steps.
//
//   area layer (.mif)   header: Version, Charset, Delimiter, CoordSys, "Columns N ",
//                       one "  X Integer" line per item, Data, empty line; then one
//                       region block per mesh record
//   area layer (.mid)   one row of integer items joined by "," per mesh record
//   cell layer (_2.mif) the same four lines, "Columns 1", "  code char(2)", Data, empty
//                       line; then one region block per written cell
//   cell layer (_2.mid) one row per written cell: the code between double quotes
//   region block        "Region  1", "  5", five coordinate lines SW SE NE NW SW, each
//                       longitude then latitude through "####.########" (28 bytes)
//
// With join keys (conversion/join_keys.h) the area header counts two more columns and
// names "mesh" and "admin" before the item columns, its rows begin with their texts; the
// cell header counts two and names "mesh" before "code", its rows begin with the cell's key.
//
// Readers take "WindowsJapanese" as CP932 and datum 0 of "CoordSys Earth Projection 1, 0"
// as "Datum ignore"; a datum named (conversion/datum.h) takes its number's place. Coordinates are fixed to 8 decimals: coarser than a round trip of the
// double, but the same bytes on every run and platform.
#pragma once

#include <cstdint>
#include <string_view>

#include "conversion/datum.h"
#include "conversion/join_keys.h"
#include "textio/channel_table.h"
#include "textio/field_cache.h"

namespace zubrik::conversion {

class LayerWriter {
 public:
  // Writes coordinates through the coordinate picture; its field texts are kept for the
  // values met again (textio/field_cache.h).
  // `datum`: the one the CoordSys lines name; `keys`: whether the layers have join keys.
  explicit LayerWriter(textio::ChannelTable& channels, Datum datum = Datum::unnamed,
                       JoinKeys keys = JoinKeys::none);

  // The four lines that open both headers.
  void version_line(int channel);
  void charset_line(int channel);
  void delimiter_line(int channel);
  void coordinate_system_line(int channel);

  // Area header: "Columns" and the item count (with the key columns) as an integer item,
  // then one column line per item index. Raises 5 after the two leading blanks when the
  // name byte would pass 255.
  void columns_keyword(int channel);
  void column_count(int channel, std::int16_t item_count);
  void area_key_column_lines(int channel);  // "mesh" and "admin", before item 1's
  void area_column_line(int channel, std::int16_t item_index);

  // Cell header: the columns line and the column lines, the key's included.
  void cell_columns_line(int channel);
  void cell_column_line(int channel);

  void data_line(int channel);
  void empty_line(int channel);

  // Region block.
  void region_line(int channel);
  void point_count_line(int channel);
  void coordinate_line(int channel, double longitude, double latitude);

  // Area row: its keys (a string item, before the first value), then one value at a time.
  void area_keys(int channel, std::string_view mesh_code, std::string_view administrative_code);
  void area_value(int channel, std::int32_t value);
  void area_value_separator(int channel);
  void end_of_area_row(int channel);

  // Cell row; keyed, the key of the cell at `row` (from the south) and `column` (from the
  // west) of the mesh before its code, the row still one line item.
  void cell_row(int channel, std::string_view cell_code);
  void keyed_cell_row(int channel, std::string_view mesh_code, int row, int column,
                      std::string_view cell_code);

 private:
  // One constant line, its CR LF included.
  void line(int channel, std::string_view line);

  textio::ChannelTable& channels_;
  textio::FieldCache coordinate_fields_;
  std::string_view coordinate_system_line_;
  JoinKeys keys_;
};

}  // namespace zubrik::conversion
