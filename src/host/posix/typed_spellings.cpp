/*
 * Remembers which Unicode character was typed for a CP932 code when decoding that code gives a
 * different one, so that CP932 text can be turned back into UTF-32LE as it was typed. Noting a
 * character encodes it, decodes the result and compares; only a mismatch is stored, under its
 * CP932 bytes. Converting text back looks there first, then falls back on the ordinary decoding.
 * Results of single characters are kept in maps, failures included.
 */
#include "host/posix/typed_spellings.h"

#include <cstdint>

#include "core/cp932.h"

namespace zubrik::host::posix {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// One conversion of `in` through `converter`, whole, into at most `room` bytes.
std::optional<std::string> convert(iconv_t converter, std::string_view in, std::size_t room) {
  if (converter == kNoConverter) return std::nullopt;
  // Back to the initial state, since an earlier call may have failed partway.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::string out(room, '\0');
  char* source = const_cast<char*>(in.data());
  std::size_t source_left = in.size();
  char* target = out.data();
  std::size_t target_left = out.size();
  // The second call, without input, flushes what the converter still holds. Only -1 fails, as for
  // invalid or incomplete input or output beyond `room`; a count of inexact conversions passes.
  if (iconv(converter, &source, &source_left, &target, &target_left) ==
          static_cast<std::size_t>(-1) ||
      iconv(converter, nullptr, nullptr, &target, &target_left) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  out.resize(out.size() - target_left);
  return out;
}

// A UTF-32LE character: its four bytes, and back.
std::string utf32le_bytes(char32_t character) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((character >> (8 * i)) & 0xFF);
  return bytes;
}

char32_t utf32le_character(const char* bytes) {
  char32_t character = 0;
  // The cast keeps a byte of 0x80 or more from being sign-extended over the bytes already
  // gathered.
  for (int i = 3; i >= 0; --i) character = (character << 8) | static_cast<std::uint8_t>(bytes[i]);
  return character;
}

}  // namespace

TypedSpellings::TypedSpellings()
    : to_cp932_(iconv_open("CP932", "UTF-32LE")), from_cp932_(iconv_open("UTF-32LE", "CP932")) {}

TypedSpellings::~TypedSpellings() {
  if (to_cp932_ != kNoConverter) iconv_close(to_cp932_);
  if (from_cp932_ != kNoConverter) iconv_close(from_cp932_);
}

std::optional<std::string> TypedSpellings::cp932_of(char32_t character) {
  if (const auto known = cp932_forms_.find(character); known != cp932_forms_.end())
    return known->second;
  std::optional<std::string> form = convert(to_cp932_, utf32le_bytes(character), 8);
  cp932_forms_.emplace(character, form);
  return form;
}

std::optional<char32_t> TypedSpellings::character_of(std::string_view cp932_character) {
  const auto converted = [&]() -> std::optional<char32_t> {
    const std::optional<std::string> utf32 = convert(from_cp932_, cp932_character, 8);
    // One character is exactly four bytes; a result of eight would be two characters.
    if (!utf32 || utf32->size() != 4) return std::nullopt;
    return utf32le_character(utf32->data());
  };
  // Kept by code: a single byte, or a lead byte (0x81 or more) and its trail byte, so that
  // no code of two bytes has the key of one of one byte.
  const std::size_t length = cp932_character.size();
  const std::uint8_t first = length > 0 ? static_cast<std::uint8_t>(cp932_character[0]) : 0;
  // These bypass the map: the bytes 0x00 0x41 would otherwise share key 0x0041 with the single
  // byte 0x41.
  if (length == 0 || length > 2 || (length == 2 && !core::is_lead_byte(first))) return converted();
  std::uint16_t code = first;
  if (length == 2) {
    code = static_cast<std::uint16_t>(code << 8 | static_cast<std::uint8_t>(cp932_character[1]));
  }
  if (const auto known = characters_.find(code); known != characters_.end()) return known->second;
  const std::optional<char32_t> character = converted();
  characters_.emplace(code, character);
  return character;
}

void TypedSpellings::note(std::string_view typed_utf32le) {
  // A tail shorter than four bytes is ignored: 10 bytes give two characters.
  for (std::size_t at = 0; at + 4 <= typed_utf32le.size(); at += 4) {
    note_character(utf32le_character(typed_utf32le.data() + at));
  }
}

void TypedSpellings::note_character(char32_t typed) {
  const std::optional<std::string> code = cp932_of(typed);
  if (!code || code->empty()) return;  // no CP932 form: the window refuses it
  // Typing the ordinary character drops an earlier note, so the last one typed for a code wins.
  if (character_of(*code) == typed) {
    typed_.erase(*code);
  } else {
    typed_[*code] = typed;
  }
}

std::optional<std::string> TypedSpellings::as_typed(std::string_view cp932) {
  std::string text;
  for (std::size_t at = 0; at < cp932.size();) {
    const std::size_t length = core::character_length(cp932, at);
    const std::string code(cp932.substr(at, length));
    at += length;
    if (const auto noted = typed_.find(code); noted != typed_.end()) {
      text += utf32le_bytes(noted->second);
    } else if (const std::optional<char32_t> character = character_of(code)) {
      text += utf32le_bytes(*character);
    } else {
      // One code without a character fails the whole text, not just its own place.
      return std::nullopt;
    }
  }
  return text;
}

}  // namespace zubrik::host::posix
