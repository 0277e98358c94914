// The pipe window's reading of answer lines: bytes in the locale's character set in, the
// console's key codes out (CP932, a double-byte character lead byte first; LF, CR and
// CR LF are Enter). A line is taken as typed, or shows where it could not be: each of
//
//   a byte the locale's character set does not hold
//   a character left unfinished (a line end, or any byte that cannot go on with it,
//     shows it; the line end ends the line all the same, the byte counts on its own)
//   a character with no CP932 form
//
// becomes "?", as in the Windows window, so that the opening refuses the name (error 55)
// and an item count asks again; a note on standard error says what it was. A line end
// always starts the next line afresh: no byte of one answer ever joins the next.
//
// Where CP932 has a character twice (NEC's row 13, NEC's selection of IBM's extension,
// IBM's extension), it is typed as Windows types it: the JIS X 0208 code first, then
// NEC's row 13, then IBM's extension (FA40-FC4B); NEC's selection (ED40-EEFC) never.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/posix/code_page.h"
#include "host/posix/typed_spellings.h"

namespace zubrik::host::posix {

class AnswerSink {
 public:
  virtual void key_code(std::uint8_t code) = 0;
  // One line of text in the locale's character set, without its line end.
  virtual void note(std::string_view text) = 0;

 protected:
  ~AnswerSink() = default;
};

class AnswerDecoder {
 public:
  // `character_set`: the encoding of the lines (the locale's); `spellings`: where each
  // character taken is noted as typed, for the file system.
  AnswerDecoder(const char* character_set, TypedSpellings& spellings);

  void feed(std::string_view bytes, AnswerSink& sink);

  // The input has ended: a character left unfinished is refused.
  void finish(AnswerSink& sink);

 private:
  void feed_byte(char byte, AnswerSink& sink);
  void refuse_unfinished(AnswerSink& sink);
  void type_character(std::string_view utf32, std::string_view typed, AnswerSink& sink);

  std::string character_set_;
  CodePageConverter to_unicode_;  // the locale's character set to UTF-32
  CodePageConverter to_cp932_;    // UTF-32 to CP932
  TypedSpellings& spellings_;     // each character taken, noted as typed
  std::string pending_;           // the bytes of a character not finished yet
  bool after_carriage_return_ = false;
};

}  // namespace zubrik::host::posix
