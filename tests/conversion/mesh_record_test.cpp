// Taking a mesh record apart by byte position.
#include "conversion/mesh_record.h"

#include <string>

#include <gtest/gtest.h>

#include "core/run_error.h"
#include "support/run_errors.h"
#include "textio/number_reading.h"

namespace zubrik::conversion {
namespace {

using testing::error_of;
using textio::text_to_number;

// Checks how a mesh record is cut into fields by byte position and how those pieces are read. The
// first tests pin the cutting functions, including where they stop and what they refuse. The mesh
// code tests then go through digits_of, which cuts the code from a record and turns its parts into
// numbers. The last tests check the field positions against a whole record and decide which cell
// codes count as written.
struct SubstringCase {
  std::int32_t position;
  std::int32_t length;
  const char* bytes;
};

TEST(Substring, CountsBytesFromOneAndEndsAtTheText) {
  const SubstringCase cases[] = {
      {1, 3, "abc"}, {2, 3, "bcd"}, {6, 8, "f"},      {7, 1, ""},
      {100, 1, ""},  {3, 0, ""},    {1, 6, "abcdef"},
  };
  // Starting inside the text, a length that runs too far is cut short: position 6, length 8 gives
  // only "f". A start beyond the end gives an empty result, not an error.
  for (const SubstringCase& c : cases) {
    EXPECT_EQ(substring("abcdef", c.position, c.length), c.bytes) << c.position << "," << c.length;
  }
  EXPECT_EQ(left_part("abc", 2), "ab");
  EXPECT_EQ(left_part("abc", 5), "abc");
}

TEST(Substring, PositionBelowOneOrNegativeLengthIsError5) {
  EXPECT_EQ(error_of([] { substring("abc", 0, 1); }), 5);
  EXPECT_EQ(error_of([] { substring("abc", -2, 1); }), 5);
  EXPECT_EQ(error_of([] { substring("abc", 1, -1); }), 5);
  EXPECT_EQ(error_of([] { left_part("abc", -1); }), 5);
  // Here 0 means no error was raised: position 1 is valid even in an empty text.
  EXPECT_EQ(error_of([] { substring("", 1, 0); }), 0);
}

// The digit values of a mesh code as the corner steps read them.
struct MeshDigits {
  double latitude_code, longitude_code, second_row, second_column, third_row, third_column;
};

MeshDigits digits_of(std::string_view record) {
  const std::string_view code = substring(record, kMeshCodePosition, kMeshCodeLength);
  // Positions count within the mesh code, not the record: the code starts at record byte 6, so
  // digit(5) reads byte 10.
  auto digit = [&](std::int32_t position) {
    return text_to_number(substring(code, position, 1)).value;
  };
  return {text_to_number(left_part(code, 2)).value,
          text_to_number(substring(code, 3, 2)).value,
          digit(5),
          digit(6),
          digit(7),
          digit(8)};
}

TEST(MeshCode, DigitValues) {
  const MeshDigits d = digits_of("47201533946111234");
  EXPECT_EQ(d.latitude_code, 53);
  EXPECT_EQ(d.longitude_code, 39);
  EXPECT_EQ(d.second_row, 4);
  EXPECT_EQ(d.second_column, 6);
  EXPECT_EQ(d.third_row, 1);
  EXPECT_EQ(d.third_column, 1);

  // A record of 12 bytes has a 7-byte mesh code: the eighth digit is empty and reads 0.
  const MeshDigits short_record = digits_of("472015339461");
  EXPECT_EQ(short_record.third_row, 1);
  EXPECT_EQ(short_record.third_column, 0);
}

TEST(MeshCode, BlanksAndLettersEndOrEmptyAPart) {
  const struct {
    const char* part;
    double value;
  } cases[] = {{" 5", 5}, {"5 ", 5}, {"5A", 5}, {"  ", 0}, {"A5", 0}};
  for (const auto& c : cases) {
    // The two bytes of the part land on record bytes 6 and 7, exactly what left_part(code, 2)
    // reads. Reading stops at the first byte that cannot continue the number, so "5A" gives 5 and
    // "A5" gives 0.
    const std::string record = std::string("47201") + c.part + "394611";
    EXPECT_EQ(digits_of(record).latitude_code, c.value) << "[" << c.part << "]";
  }
}

// A published record of 3 items, put together field by field, and where its fields are.
TEST(RecordLayout, PositionsFindThePublishedFields) {
  // 10 + 80 + 10 makes the 100 cell codes; the ends differ from the middle, so a block cut one
  // byte off does not match.
  const std::string cells = "1234567890" + std::string(80, '5') + "FFFFFFFFF9";
  const std::string record = std::string("M  ") + " 1" + "53394611" + "13101" + "    120" +
                             "     30" + "      7" + "    157" + cells;
  const struct {
    const char* field;
    std::int32_t position;
    std::int32_t length;
    std::string bytes;
  } fields[] = {
      {"layer code", kLayerCodePosition, kLayerCodeLength, "M  "},
      {"mesh size", kMeshSizePosition, kMeshSizeLength, " 1"},
      {"mesh code", kMeshCodePosition, kMeshCodeLength, "53394611"},
      {"administrative code", kAdministrativeCodePosition, kAdministrativeCodeLength, "13101"},
      {"area field 1", area_field_position(1), kAreaFieldLength, "    120"},
      {"area field 3", area_field_position(3), kAreaFieldLength, "      7"},
      {"spare field (the total)", spare_field_position(3), kSpareFieldLength, "    157"},
      {"cell codes", cell_block_start(3), kCellCount, cells},
  };
  for (const auto& f : fields) {
    EXPECT_EQ(substring(record, f.position, f.length), f.bytes) << f.field;
  }
  // 18 bytes before the area fields, 3 * 7 for those, 7 for the spare field and 100 cells: 146.
  EXPECT_EQ(record_length(3), static_cast<std::int32_t>(record.size()));
  // The positions the conversion is known by: 7i + 12, 7N + 19, 7N + 26, 7N + 125.
  EXPECT_EQ(area_field_position(1), 19);
  EXPECT_EQ(area_field_position(15), 117);
  EXPECT_EQ(spare_field_position(15), 124);
  EXPECT_EQ(cell_block_start(15), 131);
  // The cells start at 131, so the last of the 100 is byte 230.
  EXPECT_EQ(record_length(15), 230);
  EXPECT_EQ(kCellsOnlyRecordLength, 120);
}

TEST(CellCode, OnlyTheByteFIsLeftOut) {
  EXPECT_FALSE(cell_is_written("F"));
  // The match is exact on case and length. The empty code, which substring gives past a record's
  // end, counts as written too.
  for (const char* code : {"f", " ", "", "7", "FF", "\x1A"}) {
    EXPECT_TRUE(cell_is_written(code)) << "[" << code << "]";
  }
}

}  // namespace
}  // namespace zubrik::conversion
