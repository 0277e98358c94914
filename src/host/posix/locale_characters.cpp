#include "host/posix/locale_characters.h"

#include <cerrno>
#include <cstdint>
#include <optional>

namespace zubrik::host::posix {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// No character set iconv knows of on these systems has longer characters (UTF-8 and
// GB18030 have 4 bytes at most).
constexpr std::size_t kLongestCharacter = 8;

constexpr unsigned char kFirstNonAscii = 0x80;

}  // namespace

LocaleCharacters::LocaleCharacters(const char* character_set)
    : to_unicode_(iconv_open("UTF-32LE", character_set)) {}

LocaleCharacters::~LocaleCharacters() {
  if (to_unicode_ != kNoConverter) iconv_close(to_unicode_);
}

std::optional<char32_t> LocaleCharacters::character_of(std::string_view bytes, bool& unfinished) {
  unfinished = false;
  if (to_unicode_ == kNoConverter) {
    // Without a converter only ASCII is known for what it is.
    if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < kFirstNonAscii)
      return static_cast<char32_t>(bytes[0]);
    return std::nullopt;
  }
  iconv(to_unicode_, nullptr, nullptr, nullptr, nullptr);
  char out[4 * kLongestCharacter];
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* target = out;
  std::size_t out_left = sizeof out;
  if (iconv(to_unicode_, &in, &in_left, &target, &out_left) == static_cast<std::size_t>(-1)) {
    unfinished = errno == EINVAL;
    return std::nullopt;
  }
  if (sizeof out - out_left < 4) {  // a shift sequence alone: the character is still to come
    unfinished = true;
    return std::nullopt;
  }
  char32_t code_point = 0;
  for (int i = 3; i >= 0; --i) code_point = code_point << 8 | static_cast<std::uint8_t>(out[i]);
  return code_point;
}

std::vector<LocaleCharacter> LocaleCharacters::divide(std::string_view text) {
  std::vector<LocaleCharacter> characters;
  for (std::size_t at = 0; at < text.size();) {
    LocaleCharacter character;  // a lone byte unless a character is found
    for (std::size_t length = 1; length <= kLongestCharacter && at + length <= text.size();
         ++length) {
      bool unfinished = false;
      if (const std::optional<char32_t> code_point =
              character_of(text.substr(at, length), unfinished)) {
        character = {length, code_point};
        break;
      }
      if (!unfinished) break;
    }
    characters.push_back(character);
    at += character.length;
  }
  return characters;
}

}  // namespace zubrik::host::posix
