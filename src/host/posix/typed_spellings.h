// Which character was typed for a CP932 code that is the form of more than one.
//
// Typed text reaches the program as CP932, and a few CP932 codes are the form of two
// characters: 0x8160 of the wave dash U+301C, which input methods on POSIX type, and of
// the fullwidth tilde U+FF5E, which the code gives back; likewise 0x817C (U+2212 and
// U+FF0D), 0x815C (U+2014 and U+2015), 0x8191 (U+00A2 and U+FFE0), 0x8161 (U+2016 and
// U+2225), and a few more. A name typed with the first of a pair must still open and
// create the files of that name, not of the other. So the windows note every character
// typed, and file names go to the file system with the character noted for such a code.
// The host makes one record and gives it to both: the windows' decoders note into it, and
// the file system reads it.
//
// Per code the character typed last counts: typing the one the code gives back forgets
// the other. A name holding both characters of one code gets the one typed last in both
// places.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zubrik::host::posix {

class TypedSpellings {
 public:
  TypedSpellings();
  ~TypedSpellings();
  TypedSpellings(const TypedSpellings&) = delete;
  TypedSpellings& operator=(const TypedSpellings&) = delete;

  // Characters typed, as UTF-32LE text.
  void note(std::string_view typed_utf32le);

  // CP932 text as UTF-32LE bytes, each code noted above given back as the character
  // typed for it; nothing when the text holds a byte sequence that is no CP932 character.
  std::optional<std::string> as_typed(std::string_view cp932);

 private:
  void note_character(char32_t typed);
  std::optional<std::string> cp932_of(char32_t character);
  std::optional<char32_t> character_of(std::string_view cp932_character);

  iconv_t to_cp932_;
  iconv_t from_cp932_;
  std::map<std::string, char32_t> typed_;  // CP932 code -> the other character typed for it
  // What the converters gave for each character and each code asked about, kept, so that
  // each is asked once: a batch's names repeat the same few characters thousands of times.
  std::unordered_map<char32_t, std::optional<std::string>> cp932_forms_;
  // By code: the lead byte high, the trail byte low; a single byte alone.
  std::unordered_map<std::uint16_t, std::optional<char32_t>> characters_;
};

}  // namespace zubrik::host::posix
