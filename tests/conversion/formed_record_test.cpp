// A record's items formed in one go against the same items printed one at a time by the
// layer writer at their steps: the same bytes in the buffer, and the same held items (each
// item's start and step), wherever the buffer stands; the area fields' plain whole numbers
// against the text-to-number rule; the coordinate texts kept per set of edges against the
// coordinate picture.
#include "conversion/formed_record.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/coordinate_texts.h"
#include "conversion/mesh_geometry.h"
#include "conversion/extended_arithmetic.h"
#include "conversion/layer_writer.h"
#include "conversion/mesh_record.h"
#include "conversion/record_geometry.h"
#include "core/run_error.h"
#include "core/run_position.h"
#include "support/memory_files.h"
#include "textio/formed_items.h"
#include "textio/number_reading.h"
#include "textio/number_text.h"

namespace zubrik::conversion {
namespace {

using textio::HeldItem;
using textio::OpenFile;

constexpr int kChannel = 2;

// A buffered output channel with `lead` bytes already held, in items of 1 to 7 bytes.
struct Buffer {
  // The lead is cut into items whose sizes cycle from 1 to 7, the last one clipped to what is
  // left: a lead of 11 makes items of 1, 2, 3, 4 and 1 bytes. A lead of 0 writes nothing, so what
  // a test adds then begins the buffer.
  explicit Buffer(std::size_t lead) : channels(files, textio::OutputBuffering::buffered) {
    // The table gets the position before the first write, because a held item carries the step
    // that stands in the position when it is written; the tests change position.step between
    // writes.
    channels.record_steps_of(position);
    channels.open(kChannel, "out.mif", textio::ChannelMode::output);
    position.step = 1;
    for (std::size_t i = 0; lead > 0; ++i) {
      const std::size_t size = std::min<std::size_t>(lead, 1 + i % 7);
      channels.write(entry(), std::string(size, static_cast<char>('a' + i % 26)));
      lead -= size;
    }
  }

  OpenFile& entry() { return channels.output_channel(kChannel); }

  std::string bytes() { return {entry().held.bytes.get(), entry().held.used}; }
  // Pairs of start and step, which gtest can compare and also print when two lists differ.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> items() {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> all;
    for (std::size_t i = 0; i < entry().held.item_count; ++i) {
      all.emplace_back(entry().held.items[i].start, entry().held.items[i].step);
    }
    return all;
  }

  // Declared before the channel table, whose constructor takes it: members are built in this order
  // and destroyed in the reverse.
  testing::MemoryFiles files;
  core::RunPosition position;
  textio::ChannelTable channels;
};

// The print column is held apart from the bytes and items, so equal bytes alone would not show
// that it was kept up.
void expect_same_held(Buffer& formed, Buffer& printed) {
  EXPECT_EQ(formed.bytes(), printed.bytes());
  EXPECT_EQ(formed.items(), printed.items());
  EXPECT_EQ(formed.entry().print_column, printed.entry().print_column);
}

// The reference text is 13 picture bytes and then CR LF, 15 in all. The length is checked with
// EXPECT because gtest's ASSERT macros cannot stand in a function that returns a value.
CoordinateText text_of(double value) {
  char field[textio::kNumberTextCapacity];
  CoordinateText text;
  EXPECT_EQ(textio::picture_field(value, textio::kCoordinatePicture, field), 13u) << value;
  std::copy_n(field, 13, text.bytes.begin());
  text.bytes[13] = '\r';
  text.bytes[14] = '\n';
  return text;
}

/* ==== region blocks ==== */

struct Square {
  double west, east, south, north;
};

TEST(FormedRegionBlock, IsTheBlockItsStepsPrint) {
  // The third square goes to the ends of the 13-byte field: 9999.99999999 and -999.99999999 each
  // fill it exactly. The others have fewer digits before the point, down to a plain 0.
  const std::vector<Square> squares{
      {139.7625, 139.775, 35.675000000000004, 35.68333333333334},
      {100, 100.0125, 0, 0.008333333333333333},
      {-0.5, 9999.99999999, -999.99999999, 0},
      {122.93375, 122.935, 45.55666666666667, 45.5575},
  };
  // The last lead, 65380, brings the item starts close to 65535, the largest their 16 bits can
  // hold, so a start that wrapped would show.
  for (const std::size_t lead : {std::size_t{0}, std::size_t{1}, std::size_t{4093}, std::size_t{65380}}) {
    for (const Square& square : squares) {
      SCOPED_TRACE(std::to_string(square.west) + " after " + std::to_string(lead) + " bytes");
      // Both sets of steps print the same bytes, so only the held steps tell them apart; a layout
      // that ignored the steps it was given would fail on one of the sets.
      for (const RegionBlockSteps steps : {RegionBlockSteps{65, 66, 67}, RegionBlockSteps{93, 94, 95}}) {
        Buffer printed(lead);
        LayerWriter layer(printed.channels);
        printed.position.step = steps.region_line;
        layer.region_line(kChannel);
        printed.position.step = steps.point_count_line;
        layer.point_count_line(kChannel);
        // The ring runs from the south-west corner through south-east, north-east and north-west
        // and ends on its first vertex again, which closes it: five lines for four corners.
        const double ring[5][2] = {{square.west, square.south}, {square.east, square.south},
                                   {square.east, square.north}, {square.west, square.north},
                                   {square.west, square.south}};
        for (int vertex = 0; vertex < 5; ++vertex) {
          // Each vertex line has a step of its own, counted on from the first: 67 to 71 for the
          // first set, 95 to 99 for the second.
          printed.position.step = static_cast<std::uint16_t>(steps.first_vertex + vertex);
          layer.coordinate_line(kChannel, ring[vertex][0], ring[vertex][1]);
        }

        Buffer formed(lead);
        // Room is asserted first because the block is formed straight in the buffer's free bytes.
        // Those bytes join the held ones only with the hold_formed call, which takes the layout of
        // items and the length.
        ASSERT_TRUE(textio::has_room(formed.entry(), kRegionBlockBytes, kRegionBlockItems));
        form_region_block(textio::free_bytes(formed.entry()), text_of(square.west),
                          text_of(square.east), text_of(square.south), text_of(square.north));
        textio::hold_formed(formed.entry(), region_block_layout(steps), kRegionBlockBytes);
        expect_same_held(formed, printed);
      }
    }
  }
}

/* ==== cell rows ==== */

TEST(FormedCellRow, IsTheRowItsStepPrints) {
  // Besides ordinary codes, the list has a quotation mark, a byte above 127, a blank and an empty
  // code, whose row must still agree with cell_row_length.
  for (const std::string code : {"7", "F", "\"", "\x82", " ", ""}) {
    SCOPED_TRACE("code \"" + code + "\"");
    Buffer printed(11);
    printed.position.step = 91;
    LayerWriter(printed.channels).cell_row(kChannel, code);
    Buffer formed(11);
    ASSERT_TRUE(textio::has_room(formed.entry(), cell_row_length(code), 1));
    const std::size_t length = form_cell_row(textio::free_bytes(formed.entry()), code);
    EXPECT_EQ(length, cell_row_length(code));
    // A layout counts starts from the first formed byte, not from the buffer's: after the lead of
    // 11 bytes the item given as start 0 has to be held as start 11, as the printed one is.
    textio::hold_formed(formed.entry(), std::array<HeldItem, 1>{{{0, 91}}}, length);
    expect_same_held(formed, printed);
  }
}

/* ==== area fields and rows ==== */

// What the steps make of a field: the text of its value by the text-to-number rule,
// rounded half-even to 32 bits; nothing where they raise.
std::optional<std::string> steps_text(std::string_view field) {
  try {
    char text[textio::kNumberTextCapacity];
    const std::int32_t value = textio::round_half_even_32(textio::text_to_number(field));
    return std::string(text, textio::integer_text(value, text));
  } catch (const core::RunError&) {
    // A conversion that raised may have left floating-point flags set; they are cleared so that
    // none is taken for the doing of a later field.
    std::feclearexcept(FE_ALL_EXCEPT);
    return std::nullopt;
  }
}

struct FieldCase {
  const char* field;
  const char* digits;  // nullptr: not a plain whole number
};

TEST(PlainWholeNumber, TakesBlanksDigitsAndWhatFollowsABlank) {
  // The digits come back without leading blanks or zeros, and a field with no digits gives "0". A
  // blank after the digits ends the number, so "  12 34" gives "12", while a letter, sign, point
  // or type mark touching the digits makes the field not plain. A tab does not count as a blank.
  const FieldCase kCases[] = {
      {"   1234", "1234"}, {"1234567", "1234567"}, {"0000012", "12"}, {"      0", "0"},
      {"0000000", "0"},   {"       ", "0"},       {"", "0"},         {"  12 34", "12"},
      {"5 xyz  ", "5"},   {"    -12", nullptr},   {"    1.5", nullptr}, {"    2E3", nullptr},
      {"  &H1F ", nullptr}, {"   12! ", nullptr}, {"   12# ", nullptr}, {"   12% ", nullptr},
      {"   7abc", nullptr}, {"      +", nullptr}, {"   .   ", nullptr}, {"\t    12", nullptr},
      {"9999999", "9999999"},
  };
  for (const FieldCase& c : kCases) {
    std::string_view digits;
    const bool plain = plain_whole_number(c.field, digits);
    EXPECT_EQ(plain, c.digits != nullptr) << '"' << c.field << '"';
    // Digits are compared only when both sides call the field plain, since a refused case has
    // nullptr in place of a text.
    if (plain && c.digits) {
      EXPECT_EQ(digits, c.digits) << '"' << c.field << '"';
    }
  }
}

// Over every field of up to 7 bytes from an alphabet of the bytes that matter: where the
// field is a plain whole number, its digits are those of the steps' text.
TEST(PlainWholeNumber, GivesTheTextOfTheStepsForEveryPlainField) {
  const std::string alphabet = " 0917.E-x";
  int plain_fields = 0;
  for (std::size_t length = 0; length <= 7; ++length) {
    // There are 9 to the power of the length fields: 59049 for length 5, but 4782969 for length 7.
    // Lengths 6 and 7 therefore take every 7th number; 7 shares no factor with 9, so the sample
    // still runs through the whole alphabet at each place.
    const std::size_t limit = length <= 5 ? 1 : 0;  // longer fields: a sample
    std::size_t count = 1;
    for (std::size_t i = 0; i < length; ++i) count *= alphabet.size();
    for (std::size_t n = 0; n < count; n += limit == 1 ? 1 : 7) {
      std::string field;
      // The number n is read in base 9 with its lowest digit first. For length 2, n = 11 gives
      // index 2 and then index 1, which is the field "90".
      for (std::size_t i = 0, rest = n; i < length; ++i, rest /= alphabet.size()) {
        field += alphabet[rest % alphabet.size()];
      }
      std::string_view digits;
      // Only acceptance is checked here. A field refused without need would merely go to the
      // steps, whereas one accepted wrongly would put other digits in the file.
      if (!plain_whole_number(field, digits)) continue;
      ++plain_fields;
      // The steps' text has a blank on each side of the digits, so the field "90" must give " 90
      // ".
      ASSERT_EQ(steps_text(field), " " + std::string(digits) + " ") << '"' << field << '"';
    }
  }
  // Without this floor the test would pass even if the function refused every field.
  EXPECT_GT(plain_fields, 20000);
}

// A record of `items` area fields (as the record's 7-byte fields from byte 19) ending in
// its cells.
std::string record_of(const std::vector<std::string>& fields) {
  // These are 18 bytes, so the first area field begins at byte 19, and item n at byte 19 + 7(n -
  // 1).
  std::string record = "M   55339461113201";
  for (const std::string& field : fields) record += field;
  return record + std::string(100, '7');
}

// The area row as steps 73 to 82 print it.
void print_area_row(Buffer& buffer, std::string_view record, std::int16_t items) {
  LayerWriter layer(buffer.channels);
  for (std::int16_t item = 1; item <= items; ++item) {
    // A field that lies partly or wholly past the record's end comes out short or empty, and an
    // empty one prints as 0.
    const std::string_view field =
        substring(record, area_field_position(item), kAreaFieldLength);
    buffer.position.step = 76;
    layer.area_value(kChannel, textio::round_half_even_32(textio::text_to_number(field)));
    // Every item but the last is followed by a separator. Two items thus leave the steps 76, 78,
    // 76, 80, which the formed row must hold in the same order.
    if (item < items) {
      buffer.position.step = 78;
      layer.area_value_separator(kChannel);
    } else {
      buffer.position.step = 80;
      layer.end_of_area_row(kChannel);
    }
  }
}

TEST(FormedAreaRow, IsTheRowItsStepsPrint) {
  struct RowCase {
    const char* what;
    std::string record;
    std::int16_t items;
  };
  std::vector<std::string> many;
  // The values stay below 1000000, so the padding to 7 bytes never has a negative count. One field
  // more is made than the 191 items asked for, and it must not reach the row.
  for (int i = 0; i < 192; ++i) {
    const std::string value = std::to_string(i * 5237 % 1000000);
    many.push_back(std::string(7 - value.size(), ' ') + value);
  }
  // The short records test the end of the text: in the third case item 2 is only "  9", and in the
  // fourth items 2 to 4 are empty and must come out as zeros.
  const RowCase kCases[] = {
      {"fifteen items",
       record_of({"   1234", "      0", "9999999", "0000012", "       ", "  12 34", "    700",
                  "      1", "     10", "    100", "   1000", "  10000", " 100000", "1000000",
                  "      5", "  16000"}),
       15},
      {"one item", record_of({"     42", "    999"}), 1},
      {"a record ending in the second item", "M   55339461113201     42  9", 2},
      {"items beyond the record's end", "M   55339461113201     42", 4},
      {"191 items", record_of(many), 191},
  };
  for (const RowCase& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const std::size_t lead : {std::size_t{0}, std::size_t{3}, std::size_t{60000}}) {
      AreaRow row(c.items, {76, 78, 80});
      // The row is formed in its own storage, so its size is known only now; the room check and
      // hold_copy below both depend on this call having succeeded.
      ASSERT_TRUE(row.form(c.record));
      Buffer printed(lead);
      print_area_row(printed, c.record, c.items);
      Buffer formed(lead);
      ASSERT_TRUE(textio::has_room(formed.entry(), row.bytes().size(), row.items().size()));
      textio::hold_copy(formed.entry(), row.bytes(), row.items());
      expect_same_held(formed, printed);
    }
  }
}

TEST(FormedAreaRow, IsNotFormedForAFieldThatIsNoPlainWholeNumber) {
  // One row object serves all four calls, so the last success also shows that a refusal does not
  // spoil the next record.
  AreaRow row(3, {76, 78, 80});
  EXPECT_TRUE(row.form(record_of({"      1", "      2", "      3"})));
  EXPECT_FALSE(row.form(record_of({"      1", "   -2  ", "      3"})));
  EXPECT_FALSE(row.form(record_of({"      1", "      2", "   3.5 "})));
  EXPECT_TRUE(row.form(record_of({"      1", "      2", "      3", "  junk "})));  // item 4 unread
}

/* ==== coordinate texts ==== */

RecordGeometry geometry_of(double x, double y) {
  RecordGeometry geometry;
  EXPECT_TRUE(compute_record_geometry(x, y, conversion::step_constants(), geometry));
  return geometry;
}

void expect_texts_of(const AxisTexts& texts, const AxisEdges& edges) {
  EXPECT_EQ(texts.corner.bytes, text_of(edges.corner).bytes);
  EXPECT_EQ(texts.square_far.bytes, text_of(edges.square_far).bytes);
  for (int i = 0; i < kCellsPerSide; ++i) {
    EXPECT_EQ(texts.cell_near[i].bytes, text_of(edges.cell_near[i]).bytes) << i;
    EXPECT_EQ(texts.cell_far[i].bytes, text_of(edges.cell_far[i]).bytes) << i;
  }
}

TEST(AxisTextCache, GivesThePictureTextsOfTheEdges) {
  AxisTextCache cache;
  for (const double corner : {139.7625, 100.0, 122.93375, 153.9875, 139.7625, 100.0}) {
    const AxisEdges edges = longitudes_of(corner, geometry_of(corner, 35.0));
    const AxisTexts* texts = cache.texts_of(edges);
    ASSERT_NE(texts, nullptr);
    expect_texts_of(*texts, edges);
  }
  // Zero and negative zero compare equal with ==, so they stand next to each other here: each must
  // get the text of its own sign, whatever the cache holds from the one before.
  for (const double corner : {35.675000000000004, 0.0, -0.0, 45.55666666666667, 0.0}) {
    const AxisEdges edges = latitudes_of(corner, geometry_of(139.0, corner));
    const AxisTexts* texts = cache.texts_of(edges);
    ASSERT_NE(texts, nullptr);
    expect_texts_of(*texts, edges);
  }
}

// Kept texts serve only the very same edges: another set with the same corner is formed anew.
TEST(AxisTextCache, FormsTheTextsAgainForOtherEdgesOfTheSameCorner) {
  AxisTextCache cache;
  AxisEdges edges = longitudes_of(139.7625, geometry_of(139.7625, 35.0));
  ASSERT_NE(cache.texts_of(edges), nullptr);
  // Only one far edge changes while the corner stays, so a cache that looked at the corner alone
  // would hand back the old text for this cell.
  edges.cell_far[7] = 139.99999999;
  const AxisTexts* texts = cache.texts_of(edges);
  ASSERT_NE(texts, nullptr);
  expect_texts_of(*texts, edges);
  edges.cell_near[0] = -0.0;
  texts = cache.texts_of(edges);
  ASSERT_NE(texts, nullptr);
  expect_texts_of(*texts, edges);
}

// Edges whose texts are not 13 bytes go to the steps, and the flags stay clear.
TEST(AxisTextCache, GivesNothingForATextOfAnotherLength) {
  AxisTextCache cache;
  for (const double odd : {12345.678, -1234.5, 1e300, 1e-300}) {
    AxisEdges edges = longitudes_of(139.7625, geometry_of(139.7625, 35.0));
    edges.cell_far[3] = odd;
    char field[textio::kNumberTextCapacity];
    // The expected answer comes from the picture itself, not from a list: -1234.5 needs a byte
    // more than -999.99999999, which already fills the 13.
    const bool thirteen = textio::picture_field(odd, textio::kCoordinatePicture, field) == 13;
    // Building the edges and the picture above may have raised flags; clearing them here leaves
    // only those of texts_of for the check below.
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(cache.texts_of(edges) != nullptr, thirteen) << odd;
    EXPECT_EQ(raised_exceptions(), 0) << odd;
  }
}

}  // namespace
}  // namespace zubrik::conversion
