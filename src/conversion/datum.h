// The geodetic datum a conversion names for its coordinates. The mesh files give none:
// the 1976 data is on the Tokyo datum, later data comes in Tokyo-datum and JGD2000
// variants, as the data's documentation and its file name say. Without one named, the
// layers name none (MapInfo's datum 0), as the console's always do.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zubrik::conversion {

enum class Datum : std::uint8_t { unnamed, tokyo, jgd2000 };

struct DatumRow {
  Datum datum;
  std::string_view word;                    // as --datum takes it
  std::string_view coordinate_system_line;  // the MIF's, its CR LF included
  int epsg_code;                            // of the geographic CRS; 0 for none
};

// MapInfo's datum numbers: 97 is Tokyo (EPSG:4301), 152 JGD2000 (EPSG:4612), as GDAL's
// MapInfo driver reads them back.
inline constexpr std::array<DatumRow, 3> kDatums{{
    {Datum::unnamed, "", "CoordSys Earth Projection 1, 0\r\n", 0},
    {Datum::tokyo, "tokyo", "CoordSys Earth Projection 1, 97\r\n", 4301},
    {Datum::jgd2000, "jgd2000", "CoordSys Earth Projection 1, 152\r\n", 4612},
}};

constexpr const DatumRow& datum_row(Datum datum) {
  for (const DatumRow& row : kDatums) {
    if (row.datum == datum) return row;
  }
  return kDatums[0];
}

// The datum --datum names by `word`; nothing for a word that names none.
constexpr std::optional<Datum> datum_named(std::string_view word) {
  for (const DatumRow& row : kDatums) {
    if (!row.word.empty() && row.word == word) return row.datum;
  }
  return std::nullopt;
}

}  // namespace zubrik::conversion
