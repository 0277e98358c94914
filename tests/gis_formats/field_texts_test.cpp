// The GIS layers' field names for the area items, and the records' bytes as the UTF-8 of
// their fields.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gis_formats/area_field_names.h"
#include "gis_formats/single_byte_text.h"

namespace zubrik::gis_formats {
namespace {

// The letters count in base 26 without a zero digit, so Z is followed by AA and ZZ (26 * 26 + 26 =
// 702) by AAA. AVLG is 1 * 17576 + 22 * 676 + 12 * 26 + 7 = 32767.
TEST(AreaFieldNames, LettersAsTheMifUpToZThenTwoLettersAndMore) {
  struct Case {
    int item;
    std::string name;
  };
  const std::vector<Case> cases{{1, "A"},    {2, "B"},     {15, "O"},      {26, "Z"},
                                {27, "AA"},  {28, "AB"},   {52, "AZ"},     {53, "BA"},
                                {702, "ZZ"}, {703, "AAA"}, {32767, "AVLG"}};
  for (const Case& c : cases) EXPECT_EQ(area_field_name(c.item), c.name) << c.item;
}

TEST(AreaFieldNames, EveryNameDiffersFromTheOthersInAnyLetterCase) {
  std::vector<std::string> names;
  for (int item = 1; item <= 2000; ++item) names.push_back(area_field_name(item));
  // adjacent_find compares neighbours only, so equal names must first be sorted together.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST(SingleByteText, AsciiStaysKatakanaBecomesItsCharacterOtherBytesTheReplacement) {
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  // Bytes A1 to DF map to U+FF61 to U+FF9F, a constant distance of FEC0; A0 and E0, just outside,
  // give U+FFFD (EF BF BD). The literal before "2" is split because a hex escape would take the
  // digit in.
  const std::vector<Case> cases{
      {"53394611", "53394611"},
      {"", ""},
      {"A7", "A7"},
      {"\xa1", "\xef\xbd\xa1"},  // U+FF61
      {"\xb1", "\xef\xbd\xb1"},  // U+FF71, half-width a
      {"\xdf", "\xef\xbe\x9f"},  // U+FF9F
      {"\x82", "\xef\xbf\xbd"},  // a lead byte alone
      {"\xe0", "\xef\xbf\xbd"},
      {"\x80", "\xef\xbf\xbd"},
      {"\xa0", "\xef\xbf\xbd"},
      {std::string("1\xb1") + "2", std::string("1\xef\xbd\xb1") + "2"},
  };
  for (const Case& c : cases) {
    // The leading "x" shows that the text is appended to, not replaced.
    std::string text = "x";
    append_as_utf8(c.bytes, text);
    EXPECT_EQ(text, "x" + c.utf8) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace zubrik::gis_formats
