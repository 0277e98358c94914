// A text divided into the characters of its character set, as the command line's
// failure lines quote names by them.
#include "host/posix/locale_characters.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zubrik::host::posix {
namespace {

// One piece of the divided text: its length in bytes and its code point, empty where the byte
// belongs to no character. The defaulted comparison lets whole divisions be compared at once.
struct Division {
  std::size_t length;
  std::optional<char32_t> code_point;
  bool operator==(const Division&) const = default;
};

std::vector<Division> divided(const char* character_set, std::string_view text) {
  LocaleCharacters characters(character_set);
  std::vector<Division> division;
  for (const LocaleCharacter& character : characters.divide(text))
    division.push_back({character.length, character.code_point});
  return division;
}

TEST(LocaleCharacters, EachCharacterWithItsLengthAndEachStrayByteAlone) {
  // A sequence that fails gives up its bytes singly: E3 81 before "a" is two strays, and ED A0 80,
  // which would decode to the surrogate D800, is three. In CP932 the first 5C is the trail byte of
  // 95 5C and only the second is a backslash.
  const struct {
    const char* what;
    const char* character_set;
    std::string text;
    std::vector<Division> division;
  } cases[] = {
      {"ASCII", "UTF-8", "a\n", {{1, U'a'}, {1, U'\n'}}},
      {"UTF-8 of 2, 3 and 4 bytes",
       "UTF-8",
       "\u00A5\u301C\U0001F600",
       {{2, U'\u00A5'}, {3, U'\u301C'}, {4, U'\U0001F600'}}},
      {"a stray byte between characters",
       "UTF-8",
       "a\xff"
       "b",
       {{1, U'a'}, {1, {}}, {1, U'b'}}},
      {"a character cut short, then ASCII",
       "UTF-8",
       "\xe3\x81"
       "a",
       {{1, {}}, {1, {}}, {1, U'a'}}},
      {"an encoded surrogate is no character",
       "UTF-8",
       "\xed\xa0\x80",
       {{1, {}}, {1, {}}, {1, {}}}},
      {"CP932: 表 holds the byte 5C", "CP932", "\x95\x5c\\", {{2, U'\u8868'}, {1, U'\\'}}},
      {"EUC-JP: あ", "EUC-JP", "\xa4\xa2", {{2, U'\u3042'}}},
  };
  for (const auto& c : cases) EXPECT_EQ(divided(c.character_set, c.text), c.division) << c.what;
}

// A character set name that cannot be used must still yield a division: "a" keeps its code point,
// and E3 becomes one byte without any.
TEST(LocaleCharacters, AnUnknownCharacterSetKnowsOnlyAscii) {
  EXPECT_EQ(divided("NO-SUCH-CHARACTER-SET", "a\xe3"), (std::vector<Division>{{1, U'a'}, {1, {}}}));
}

}  // namespace
}  // namespace zubrik::host::posix
