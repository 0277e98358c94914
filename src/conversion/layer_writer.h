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
// Readers take "WindowsJapanese" as CP932 and datum 0 of "CoordSys Earth Projection 1, 0"
// as "Datum ignore"; a datum named (conversion/datum.h) takes its number's place. Coordinates are fixed to 8 decimals: coarser than a round trip of the
// double, but the same bytes on every run and platform.
#pragma once

#include <cstdint>
#include <string_view>

#include "conversion/datum.h"
#include "textio/channel_table.h"
#include "textio/field_cache.h"

namespace zubrik::conversion {

class LayerWriter {
 public:
  // Writes coordinates through the coordinate picture; its field texts are kept for the
  // values met again (textio/field_cache.h).
  // `datum`: the one the CoordSys lines name.
  explicit LayerWriter(textio::ChannelTable& channels, Datum datum = Datum::unnamed);

  // The four lines that open both headers.
  void version_line(int channel);
  void charset_line(int channel);
  void delimiter_line(int channel);
  void coordinate_system_line(int channel);

  // Area header: "Columns" and the item count as an integer item, then one column line
  // per item index. Raises 5 after the two leading blanks when the name byte would pass 255.
  void columns_keyword(int channel);
  void column_count(int channel, std::int16_t item_count);
  void area_column_line(int channel, std::int16_t item_index);

  // Cell header.
  void cell_columns_line(int channel);
  void cell_column_line(int channel);

  void data_line(int channel);
  void empty_line(int channel);

  // Region block.
  void region_line(int channel);
  void point_count_line(int channel);
  void coordinate_line(int channel, double longitude, double latitude);

  // Area row, one value at a time.
  void area_value(int channel, std::int32_t value);
  void area_value_separator(int channel);
  void end_of_area_row(int channel);

  // Cell row.
  void cell_row(int channel, std::string_view cell_code);

 private:
  // One constant line, its CR LF included.
  void line(int channel, std::string_view line);

  textio::ChannelTable& channels_;
  textio::FieldCache coordinate_fields_;
  std::string_view coordinate_system_line_;
};

}  // namespace zubrik::conversion
