/*
 * Turns answer bytes into key codes one at a time: bytes other than line ends go to the first
 * converter until a character is complete, and its UTF-32 form then goes through the second to
 * CP932 and on to the sink. The bytes of an unfinished character are held twice, here for the
 * notes and in the converter for decoding, so both copies must be emptied together.
 */
#include "host/posix/answer_decoder.h"

#include <cstdio>
#include <optional>

#include "core/key_codes.h"

namespace zubrik::host::posix {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr std::uint8_t kRefused = '?';

// "E5 9C"
std::string hex_bytes(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    char hex[4];
    // The cast keeps a byte such as E5 from printing as FFFFFFE5 where char is signed; the buffer
    // just holds a space, two digits and the terminator.
    std::snprintf(hex, sizeof hex, text.empty() ? "%02X" : " %02X", static_cast<unsigned char>(c));
    text += hex;
  }
  return text;
}

// "U+00E9", from one UTF-32LE character.
std::string code_point_name(std::string_view utf32) {
  std::uint32_t value = 0;
  // Goes from the last byte down because the lowest comes first: E9 00 00 00 gives 0xE9.
  for (std::size_t i = utf32.size(); i-- > 0;)
    value = value << 8 | static_cast<unsigned char>(utf32[i]);
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(value));
  return name;
}

constexpr std::string_view kNotePrefix = "zubrik01: ";
constexpr std::string_view kTypedAsRefused = ": typed as \"?\"";

}  // namespace

AnswerDecoder::AnswerDecoder(const char* character_set, TypedSpellings& spellings)
    : character_set_(character_set),
      to_unicode_("UTF-32LE", character_set),
      to_cp932_("CP932", "UTF-32LE"),
      spellings_(spellings) {}

void AnswerDecoder::feed(std::string_view bytes, AnswerSink& sink) {
  for (const char byte : bytes) feed_byte(byte, sink);
}

void AnswerDecoder::finish(AnswerSink& sink) {
  if (!pending_.empty()) refuse_unfinished(sink);
  // Otherwise a line feed opening later input would be swallowed as the second half of a CR LF.
  after_carriage_return_ = false;
}

void AnswerDecoder::refuse_unfinished(AnswerSink& sink) {
  sink.key_code(kRefused);
  sink.note(std::string(kNotePrefix) + "the answer's bytes " + hex_bytes(pending_) +
            " end before their " + character_set_ + " character does" +
            std::string(kTypedAsRefused));
  pending_.clear();
  to_unicode_.discard_pending();
}

void AnswerDecoder::feed_byte(char byte, AnswerSink& sink) {
  const bool lf_after_cr = after_carriage_return_ && byte == kLF;
  // Set anew by each byte, so only a line feed directly after the CR is dropped: CR LF LF gives
  // two Enters.
  after_carriage_return_ = byte == kCR;
  if (lf_after_cr) return;
  if (byte == kCR || byte == kLF) {
    // The line ends here whatever came before it: the next line starts afresh.
    if (!pending_.empty()) refuse_unfinished(sink);
    sink.key_code(core::code_of(core::KeyCode::enter));
    return;
  }
  bool invalid = false;
  const std::optional<std::string> character = to_unicode_.feed(byte, invalid);
  if (invalid) {
    if (!pending_.empty()) {
      // The byte shows the character before it unfinished; it may begin one of its own.
      refuse_unfinished(sink);
      // The failed call emptied the converter, so the byte is tried alone; with pending_ now
      // empty, this goes one level deep at most.
      feed_byte(byte, sink);
      return;
    }
    sink.key_code(kRefused);
    sink.note(std::string(kNotePrefix) + "the answer's byte " + hex_bytes(std::string(1, byte)) +
              " is not " + character_set_ + std::string(kTypedAsRefused));
    return;
  }
  // Added only after the checks above, so that a refusal there reports just the bytes that came
  // before.
  pending_.push_back(byte);
  if (!character) return;  // unfinished so far
  const std::string typed = std::move(pending_);
  pending_.clear();
  type_character(*character, typed, sink);  // none for a stateful set's shift sequence
}

void AnswerDecoder::type_character(std::string_view utf32, std::string_view typed,
                                   AnswerSink& sink) {
  // One typed character may decode to several code points; each is converted or refused on its
  // own.
  for (std::size_t at = 0; at + 4 <= utf32.size(); at += 4) {
    const std::string_view one = utf32.substr(at, 4);
    const std::optional<std::string> cp932 = to_cp932_.convert(one);
    if (cp932 && !cp932->empty()) {
      spellings_.note(one);
      for (const char c : *cp932) sink.key_code(static_cast<std::uint8_t>(c));
      continue;
    }
    sink.key_code(kRefused);
    sink.note(std::string(kNotePrefix) + "the answer's \"" + std::string(typed) + "\" (" +
              code_point_name(one) + ")" + " has no CP932 form" + std::string(kTypedAsRefused));
  }
}

}  // namespace zubrik::host::posix
