// The pipe window's answer decoding: each line taken as typed in CP932, or "?" with a
// note where it could not be, and no byte of one line ever reaching the next.
#include "host/posix/answer_decoder.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/posix/typed_spellings.h"

namespace zubrik::host::posix {
namespace {

struct Decoded final : AnswerSink {
  void key_code(std::uint8_t code) override { codes.push_back(static_cast<char>(code)); }
  void note(std::string_view text) override { notes.emplace_back(text); }
  std::string codes;
  std::vector<std::string> notes;
};

Decoded decode_whole(const std::string& input) {
  TypedSpellings spellings;
  AnswerDecoder decoder("UTF-8", spellings);
  Decoded decoded;
  decoder.feed(input, decoded);
  decoder.finish(decoded);
  return decoded;
}

Decoded decode_byte_by_byte(const std::string& input) {
  TypedSpellings spellings;
  AnswerDecoder decoder("UTF-8", spellings);
  Decoded decoded;
  for (const char byte : input) decoder.feed(std::string(1, byte), decoded);
  decoder.finish(decoded);
  return decoded;
}

TEST(AnswerDecoder, LinesAreTakenAsTypedOrRefusedWhereTheyCannotBe) {
  struct Case {
    const char* name;
    std::string input;
    std::string codes;               // CP932, Enter as \r
    std::vector<std::string> notes;  // a part of each note, in order
  };
  const Case cases[] = {
      {"plain lines", "L03\n15\r\n\r", "L03\r15\r\r", {}},
      {"Japanese in CP932", "土地ｱ\n", "\x93\x79\x92\x6e\xb1\r", {}},
      {"unfinished at the line end: the next line untouched",
       "A\xe5\x9c\n15\n",
       "A?\r15\r",
       {"E5 9C"}},
      {"unfinished before a CR LF", "A\xe5\r\n1\n", "A?\r1\r", {"E5"}},
      {"unfinished before a byte that begins another",
       "\xe5\x9c"
       "A\xe3\x81\x82\n",
       "?A\x82\xa0\r",
       {"E5 9C"}},
      {"a byte not in UTF-8",
       "A\xff"
       "B\n",
       "A?B\r",
       {"FF"}},
      {"a trail byte alone", "\x80\n", "?\r", {"80"}},
      {"no CP932 form", "A\xc3\xa9\n", "A?\r", {"\"\xc3\xa9\" (U+00E9)"}},
      {"an emoji",
       "a\xf0\x9f\x98\x80"
       "b\n",
       "a?b\r",
       {"U+1F600"}},
      {"two refusals, two notes", "\xff\xc3\xa9\n", "??\r", {"FF", "U+00E9"}},
      {"unfinished at the end of input", "A\xe3\x81", "A?", {"E3 81"}},
      {"control codes as they are", "\x03\t\x08\n", "\x03\t\x08\r", {}},
      // CP932's duplicates typed as Windows types them: JIS X 0208, then NEC's row 13,
      // then IBM's extension, never NEC's selection of it.
      {"duplicate codes", "≒∵￢Ⅰ№纊\n", "\x81\xe0\x81\xe6\x81\xca\x87\x54\x87\x82\xfa\x5c\r", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded whole = decode_whole(c.input);
    EXPECT_EQ(whole.codes, c.codes);
    ASSERT_EQ(whole.notes.size(), c.notes.size());
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_NE(whole.notes[i].find(c.notes[i]), std::string::npos) << whole.notes[i];
    }
    // However the input arrives, the same keys and notes.
    const Decoded split = decode_byte_by_byte(c.input);
    EXPECT_EQ(split.codes, whole.codes);
    EXPECT_EQ(split.notes, whole.notes);
  }
}

}  // namespace
}  // namespace zubrik::host::posix
