// A text in a character set divided into its characters, through iconv: each character's
// length and code point, and each byte that begins no character standing alone. The
// command line quotes names in its failure lines by these characters, so that a byte of
// a name is never taken for a character it is only a part of (the second byte of a
// double-byte character may be a '\' in CP932), and a byte that is no character is shown
// escaped rather than written raw.
#pragma once

#include <iconv.h>

#include <string_view>
#include <vector>

#include "host/host_command_line.h"

namespace zubrik::host::posix {

class LocaleCharacters {
 public:
  // `character_set`: an iconv name (the locale's, or any other for tests).
  explicit LocaleCharacters(const char* character_set);
  ~LocaleCharacters();
  LocaleCharacters(const LocaleCharacters&) = delete;
  LocaleCharacters& operator=(const LocaleCharacters&) = delete;

  std::vector<LocaleCharacter> divide(std::string_view text);

 private:
  // The code point of the one character `bytes` are; nothing when they are more, fewer
  // or not a character. `unfinished` tells that more bytes could still make one.
  std::optional<char32_t> character_of(std::string_view bytes, bool& unfinished);

  iconv_t to_unicode_;
};

}  // namespace zubrik::host::posix
