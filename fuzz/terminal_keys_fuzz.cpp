// Fuzz target: the terminal key decoder, against its own rules.
//
// The input is read as a list of keys a terminal can send, each of a known kind, with
// pauses (longer than the decoder's wait for the rest of a sequence) between some:
//
//   - an editing key's sequence in one of its forms and modifiers, whose key code is
//     worked out below from the key tables as written, not by the decoder;
//   - any other escape sequence: a function key, a report, one longer than the decoder
//     keeps, one left unfinished before a pause; a mouse report;
//   - a single byte, Esc alone, a UTF-8 character (its CP932 bytes or a refusal, as
//     iconv says), bytes that are no character or one left unfinished (refusals only).
//
// Checked:
//   - no byte of an escape sequence reaches an answer: a sequence gives at most one key
//     code below 32 or one mouse press, never a character and never a refusal;
//   - every key gives the same, fed whole or split at any byte boundary;
//   - the whole list, fed in pieces cut anywhere (the pauses respected), gives exactly
//     the keys' outcomes one after the other, and leaves no sequence open.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/posix/terminal_keys.h"
#include "host/posix/typed_spellings.h"
#include "reference_cp932.h"
#include "shown_bytes.h"

namespace {

using zubrik::host::posix::TerminalKeyDecoder;
using zubrik::host::posix::TerminalKeySink;
using zubrik::host::posix::TypedSpellings;

constexpr std::size_t kCutEverywhere = 12;  // bytes of a key cut at every boundary
constexpr int kPress = -1;
constexpr int kRefused = -2;

class Recorder final : public TerminalKeySink {
 public:
  void key_code(std::uint8_t code) override { events.push_back(code); }
  void mouse_press() override { events.push_back(kPress); }
  void character_refused() override { events.push_back(kRefused); }
  std::vector<int> events;
};

enum class Kind {
  editing_key,          // a sequence with a known key code
  other_sequence,       // a sequence that gives no character
  unfinished_sequence,  // cut before its final byte: a pause follows
  single_byte,
  lone_escape,
  character,     // a whole UTF-8 character
  no_character,  // high bytes that make no character, or an unfinished one
};

struct Key {
  Kind kind;
  std::string bytes;
  std::optional<std::vector<int>> expected;  // where the rules give it exactly
  bool pause_after = false;
};

/* ==== the editing keys, as the key tables say ==== */

// A modifier parameter is 1 + the keys held as bits, Shift the bit 1.
bool shift_held(int modifier) { return modifier > 1 && ((modifier - 1) & 1) != 0; }

std::optional<int> letter_key(char letter, int modifier) {
  switch (letter) {
    case 'A':
    case 'a': return 30;
    case 'B':
    case 'b': return 31;
    case 'C':
    case 'c': return 28;
    case 'D':
    case 'd': return 29;
    case 'H': return shift_held(modifier) ? 12 : 11;
    case 'F': return 21;
    case 'E': return 12;
    default: return std::nullopt;
  }
}

std::optional<int> numbered_key(int number, bool shift) {
  switch (number) {
    case 1:
    case 7: return shift ? 12 : 11;
    case 2: return 18;
    case 3: return 4;
    case 4:
    case 8: return 21;
    case 5: return 19;
    case 6: return 20;
    default: return std::nullopt;  // function keys
  }
}

std::vector<int> events_of(std::optional<int> code) {
  return code ? std::vector<int>{*code} : std::vector<int>{};
}

Key editing_key(FuzzedDataProvider& in) {
  const char letters[] = {'A', 'B', 'C', 'D', 'H', 'F', 'E'};
  const char letter = letters[in.ConsumeIntegralInRange<std::size_t>(0, sizeof letters - 1)];
  const int modifier = in.ConsumeIntegralInRange(1, 16);
  const std::string m = std::to_string(modifier);
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return {Kind::editing_key, std::string("\x1b[") + letter, events_of(letter_key(letter, 1))};
    case 1:
      return {Kind::editing_key, "\x1b[1;" + m + letter, events_of(letter_key(letter, modifier))};
    case 2:
      return {Kind::editing_key, std::string("\x1bO") + letter, events_of(letter_key(letter, 1))};
    case 3:  // the older SS3 form with a modifier
      return {Kind::editing_key, "\x1bO" + m + letter, events_of(letter_key(letter, modifier))};
    case 4: {
      const int number = in.ConsumeIntegralInRange(1, 34);
      const bool with_modifier = in.ConsumeBool();
      return {Kind::editing_key,
              "\x1b[" + std::to_string(number) + (with_modifier ? ";" + m : "") + "~",
              events_of(numbered_key(number, with_modifier && shift_held(modifier)))};
    }
    case 5: {  // rxvt: $ Shift, ^ Ctrl, @ both
      const int number = in.ConsumeIntegralInRange(1, 34);
      const char endings[] = {'$', '^', '@'};
      const char ending = endings[in.ConsumeIntegralInRange(0, 2)];
      return {Kind::editing_key, "\x1b[" + std::to_string(number) + ending,
              events_of(numbered_key(number, ending != '^'))};
    }
    case 6: {  // rxvt's arrows: Shift after CSI, Ctrl after SS3
      const char arrow = static_cast<char>('a' + in.ConsumeIntegralInRange(0, 3));
      return {Kind::editing_key, std::string(in.ConsumeBool() ? "\x1b[" : "\x1bO") + arrow,
              events_of(letter_key(arrow, 1))};
    }
    default: return {Kind::editing_key, "\x1bOM", std::vector<int>{13}};  // the keypad's Enter
  }
}

/* ==== other sequences ==== */

std::string parameter_bytes(FuzzedDataProvider& in, std::size_t longest) {
  std::string bytes;
  const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, longest);
  for (std::size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
    bytes += static_cast<char>(in.ConsumeIntegralInRange(0x30, 0x3F));
  }
  return bytes;
}

std::string number_text(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return std::to_string(in.ConsumeIntegralInRange(0, 300));
  std::string digits;
  const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 40);
  for (std::size_t i = 0; i < count; ++i)
    digits += static_cast<char>('0' + in.ConsumeIntegralInRange(0, 9));
  return digits;
}

Key other_sequence(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: {  // CSI: parameters, intermediates, a final byte (rxvt's $ one too)
      std::string bytes = "\x1b[" + parameter_bytes(in, 80);
      const std::size_t intermediates = in.ConsumeIntegralInRange<std::size_t>(0, 2);
      for (std::size_t i = 0; i < intermediates; ++i) {
        char c = static_cast<char>(in.ConsumeIntegralInRange(0x20, 0x2F));
        if (c == '$') c = ' ';
        bytes += c;
      }
      const char final_byte =
          in.ConsumeBool() ? '$' : static_cast<char>(in.ConsumeIntegralInRange(0x40, 0x7E));
      bytes += final_byte;
      // ESC [ [ is a Linux console's function key, one byte more; ESC [ M a mouse report
      // of the older form, three bytes more, whatever they are.
      if (bytes == "\x1b[[") bytes += static_cast<char>(in.ConsumeIntegralInRange(0x20, 0x7E));
      if (bytes == "\x1b[M") {
        for (int i = 0; i < 3; ++i) bytes += static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
      }
      return {Kind::other_sequence, bytes, std::nullopt};
    }
    case 1: {  // SS3 with parameters
      std::string bytes = "\x1bO" + parameter_bytes(in, 40);
      bytes += static_cast<char>(in.ConsumeIntegralInRange(0x40, 0x7E));
      return {Kind::other_sequence, bytes, std::nullopt};
    }
    case 2: {  // an SGR mouse report
      std::string bytes =
          "\x1b[<" + number_text(in) + ";" + number_text(in) + ";" + number_text(in);
      bytes += in.ConsumeBool() ? 'M' : 'm';
      return {Kind::other_sequence, bytes, std::nullopt};
    }
    default: {  // left unfinished: the pause ends it
      std::string bytes = in.ConsumeBool() ? "\x1b[" : "\x1bO";
      bytes += parameter_bytes(in, 60);
      if (bytes == "\x1b[" && in.ConsumeBool()) bytes += '[';
      Key key{Kind::unfinished_sequence, bytes, std::vector<int>{}};
      key.pause_after = true;
      return key;
    }
  }
}

/* ==== bytes and characters ==== */

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The character's CP932 bytes by iconv directly, or a refusal.
std::vector<int> cp932_of(const std::string& character) {
  const std::optional<std::string> bytes = zubrik::fuzz::reference_cp932(character);
  if (!bytes) return {kRefused};
  std::vector<int> events;
  for (const char c : *bytes) events.push_back(static_cast<std::uint8_t>(c));
  return events;
}

char32_t code_point(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<char32_t>(0x80, 0x7FF);
    case 1: return in.ConsumeIntegralInRange<char32_t>(0x3000, 0x9FFF);  // kana, kanji
    case 2: return in.ConsumeIntegralInRange<char32_t>(0xFF00, 0xFFEF);  // full-width forms
    default: {
      const char32_t c = in.ConsumeIntegralInRange<char32_t>(0x800, 0x10FFFF);
      return c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c;
    }
  }
}

Key byte_key(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: {
      const auto byte = in.ConsumeIntegralInRange<std::uint8_t>(0x00, 0x7F);
      if (byte == 0x1B) return {Kind::lone_escape, "\x1b", std::vector<int>{27}};
      return {Kind::single_byte, std::string(1, static_cast<char>(byte)),
              std::vector<int>{byte == 0x7F ? 8 : byte}};
    }
    case 1: {
      const auto byte = static_cast<char>(in.ConsumeIntegralInRange(0x20, 0x7E));
      return {Kind::single_byte, std::string(1, byte), std::vector<int>{byte}};
    }
    case 2: {
      const std::string character = utf8(code_point(in));
      return {Kind::character, character, cp932_of(character)};
    }
    case 3: {  // a character's first bytes only
      const std::string character = utf8(code_point(in));
      return {Kind::no_character,
              character.substr(0, in.ConsumeIntegralInRange<std::size_t>(1, character.size() - 1)),
              std::nullopt};
    }
    default: {  // high bytes that can start no character: continuation bytes, C0, C1, F8-FF
      std::string bytes;
      const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(1, 4);
      for (std::size_t i = 0; i < count; ++i) {
        const int byte = in.ConsumeIntegralInRange(0, 0x49);
        bytes += static_cast<char>(byte < 0x40   ? 0x80 + byte
                                   : byte < 0x42 ? 0xC0 + byte - 0x40
                                                 : 0xF8 + byte - 0x42);
      }
      return {Kind::no_character, bytes, std::nullopt};
    }
  }
}

bool sequence_kind(Kind kind) {
  return kind == Kind::editing_key || kind == Kind::other_sequence ||
         kind == Kind::unfinished_sequence;
}

/* ==== reporting ==== */

using zubrik::fuzz::shown;

std::string shown(const std::vector<int>& events) {
  std::string out = "{";
  for (const int e : events) {
    out += e == kPress ? " press" : e == kRefused ? " refused" : " " + std::to_string(e);
  }
  return out + " }";
}

[[noreturn]] void fail(const std::string& what, const std::vector<Key>& keys) {
  std::fprintf(stderr, "terminal keys: %s\nkeys:", what.c_str());
  for (const Key& key : keys) {
    std::fprintf(stderr, " [%s]%s", shown(key.bytes).c_str(), key.pause_after ? " (pause)" : "");
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

/* ==== decoding ==== */

// A key fed in the given pieces, then the pause of its end. A key that may be left an
// unfinished character is followed by a CR (whose 13 is taken off again), the way any
// byte that cannot continue it shows where it ends.
std::vector<int> decode_key(TerminalKeyDecoder& decoder, const Key& key,
                            const std::vector<std::size_t>& cuts) {
  Recorder recorder;
  const std::string bytes = key.kind == Kind::no_character ? key.bytes + "\r" : key.bytes;
  std::size_t start = 0;
  for (const std::size_t cut : cuts) {
    decoder.feed(std::string_view(bytes).substr(start, cut - start), recorder);
    start = cut;
  }
  decoder.feed(std::string_view(bytes).substr(start), recorder);
  decoder.finish_sequence(recorder);
  if (key.kind == Kind::no_character) {
    if (recorder.events.empty() || recorder.events.back() != 13) {
      fail("the CR after [" + shown(key.bytes) + "] gave " + shown(recorder.events), {key});
    }
    recorder.events.pop_back();
  }
  return recorder.events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Where the list is cut into the pieces the decoder is fed.
  std::uint32_t cutting = in.ConsumeIntegral<std::uint32_t>() | 1;
  const auto next_piece = [&] {
    cutting = cutting * 1103515245u + 12345u;
    return 1 + static_cast<std::size_t>((cutting >> 16) % 12);
  };
  std::vector<Key> keys;
  while (in.remaining_bytes() > 0 && keys.size() < 64) {
    const int choice = in.ConsumeIntegralInRange(0, 9);
    Key key = choice < 3 ? editing_key(in) : choice < 6 ? other_sequence(in) : byte_key(in);
    if (!keys.empty()) {
      Key& before = keys.back();
      // A pause a person leaves between Esc and a key that could continue it; and no
      // continuation byte right after bytes that may be an unfinished character.
      const char first = key.bytes[0];
      if (before.kind == Kind::lone_escape && (first == '[' || first == 'O')) {
        before.pause_after = true;
      }
      if (before.kind == Kind::no_character && static_cast<unsigned char>(first) >= 0x80 &&
          static_cast<unsigned char>(first) <= 0xBF) {
        key.bytes[0] = '\xff';
      }
    }
    if (in.ConsumeIntegralInRange(0, 7) == 0) key.pause_after = true;
    keys.push_back(std::move(key));
  }
  if (!keys.empty() && keys.back().kind == Kind::no_character)
    keys.push_back({Kind::single_byte, "\r", std::vector<int>{13}});

  TypedSpellings spellings;
  TerminalKeyDecoder decoder("UTF-8", spellings);
  std::vector<int> expected_stream;
  for (const Key& key : keys) {
    const std::vector<int> whole = decode_key(decoder, key, {});
    if (decoder.inside_sequence())
      fail("a sequence left open after [" + shown(key.bytes) + "]", keys);
    if (key.expected && whole != *key.expected) {
      fail("[" + shown(key.bytes) + "] gave " + shown(whole) + " where the rules give " +
               shown(*key.expected),
           keys);
    }
    if (sequence_kind(key.kind)) {
      const bool character_or_refusal = !whole.empty() && (whole[0] >= 32 || whole[0] == kRefused);
      if (whole.size() > 1 || character_or_refusal) {
        fail("the sequence [" + shown(key.bytes) + "] gave " + shown(whole), keys);
      }
    }
    if (key.kind == Kind::no_character) {
      for (const int e : whole) {
        if (e != kRefused) fail("[" + shown(key.bytes) + "] gave " + shown(whole), keys);
      }
    }
    // Every cut of a short key; a long one at a few places, and in three pieces.
    std::vector<std::vector<std::size_t>> splits;
    if (key.bytes.size() <= kCutEverywhere) {
      for (std::size_t cut = 1; cut < key.bytes.size(); ++cut) splits.push_back({cut});
    } else {
      for (int i = 0; i < 3; ++i) {
        const std::size_t first = 1 + next_piece() * 7 % (key.bytes.size() - 2);
        const std::size_t second = first + 1 + next_piece() * 5 % (key.bytes.size() - first - 1);
        splits.push_back({first});
        splits.push_back({first, second});
      }
    }
    for (const std::vector<std::size_t>& cuts : splits) {
      const std::vector<int> split = decode_key(decoder, key, cuts);
      if (split != whole) {
        std::string where;
        for (const std::size_t cut : cuts) where += " " + std::to_string(cut);
        fail("[" + shown(key.bytes) + "] cut after byte" + where + " gave " + shown(split) +
                 ", whole " + shown(whole),
             keys);
      }
    }
    expected_stream.insert(expected_stream.end(), whole.begin(), whole.end());
  }

  // The whole list in pieces of any length, a pause where the list has one.
  TerminalKeyDecoder stream_decoder("UTF-8", spellings);
  Recorder stream;
  std::string pending;
  std::size_t piece = next_piece();
  for (const Key& key : keys) {
    pending += key.bytes;
    while (pending.size() >= piece) {
      stream_decoder.feed(std::string_view(pending).substr(0, piece), stream);
      pending.erase(0, piece);
      piece = next_piece();
    }
    if (key.pause_after) {
      stream_decoder.feed(pending, stream);
      pending.clear();
      stream_decoder.finish_sequence(stream);
    }
  }
  stream_decoder.feed(pending, stream);
  stream_decoder.finish_sequence(stream);
  if (stream_decoder.inside_sequence()) fail("a sequence left open at the end", keys);
  if (stream.events != expected_stream) {
    fail("the keys in pieces gave " + shown(stream.events) + " where one by one they give " +
             shown(expected_stream),
         keys);
  }
  return 0;
}
