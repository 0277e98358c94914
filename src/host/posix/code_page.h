// Conversions between the program's text (CP932) and the host's: the locale's character
// set for the console, UTF-8 for file names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <iconv.h>

namespace zubrik::host::posix {

// One direction of conversion through iconv.
class CodePageConverter {
 public:
  CodePageConverter(const char* to, const char* from);
  ~CodePageConverter();
  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;

  // The whole text converted; nothing when a byte sequence has no form in the target.
  std::optional<std::string> convert(std::string_view text);

  // As convert, but each character that has no form becomes `replacement` (twice for a
  // double-byte CP932 character).
  std::string convert_replacing(std::string_view text, char replacement);

  // Feeds one more byte of a character; the character's bytes once it is complete, or
  // nothing while it is incomplete. `invalid` says the bytes so far form no character
  // that has a form in the target; they are then dropped.
  std::optional<std::string> feed(char byte, bool& invalid);

  // Forgets the bytes of a character fed so far: the next byte starts a new one.
  void discard_pending() { pending_.clear(); }

 private:
  iconv_t descriptor_;
  bool from_cp932_;
  std::string pending_;
};

// The locale's character set, taken once from the environment; UTF-8 when the locale
// names none that is usable (the C locale's ASCII included).
const char* locale_character_set();

}  // namespace zubrik::host::posix
