#include "host/posix/terminal_keys.h"

#include <array>
#include <optional>

#include "core/key_codes.h"

namespace zubrik::host::posix {
namespace {

using core::code_of;
using core::KeyCode;

constexpr char kEscape = 0x1B;
constexpr std::uint8_t kDel = 127;
constexpr std::size_t kLongestSequence = 32;  // kept; a longer one is read on and dropped

struct FinalKey {
  char final_byte;
  std::optional<KeyCode> key;  // nothing: a key that gives no key code
};

// ESC [ ... final and ESC O ... final; ESC O M alone is the keypad's Enter (ESC [ M begins
// a mouse report of the older form). The small letters are rxvt's arrows with Shift
// (after CSI) or Ctrl (after SS3).
constexpr std::array<FinalKey, 12> kFinalKeys{{
    {'A', KeyCode::up},
    {'B', KeyCode::down},
    {'C', KeyCode::right},
    {'D', KeyCode::left},
    {'a', KeyCode::up},
    {'b', KeyCode::down},
    {'c', KeyCode::right},
    {'d', KeyCode::left},
    {'H', KeyCode::home},
    {'F', KeyCode::end},
    {'E', KeyCode::clear},
    {'Z', std::nullopt},
}};
constexpr std::size_t kOlderMouseReportBytes = 3;  // button, column, row after ESC [ M

struct TildeKey {
  int number;
  KeyCode key;
};

// ESC [ number ~ (and rxvt's $ ^ @ endings); other numbers, the function keys, give nothing.
constexpr std::array<TildeKey, 8> kTildeKeys{{
    {1, KeyCode::home},
    {2, KeyCode::insert},
    {3, KeyCode::delete_key},
    {4, KeyCode::end},
    {5, KeyCode::page_up},
    {6, KeyCode::page_down},
    {7, KeyCode::home},
    {8, KeyCode::end},
}};

// rxvt's endings of the numbered keys: $ with Shift, ^ with Ctrl, @ with both.
constexpr char kShiftEnding = '$', kCtrlEnding = '^', kCtrlShiftEnding = '@';

// A modifier parameter is 1 + the keys held as bits: Shift 1, Alt 2, Ctrl 4, Meta 8.
constexpr int kNoModifier = 1;
constexpr int kShiftBit = 1;
bool shift_held(int modifier) {
  return modifier > kNoModifier && ((modifier - 1) & kShiftBit) != 0;
}

bool is_final_byte(char byte) { return byte >= 0x40 && byte <= 0x7E; }
bool can_be_in_sequence(char byte) { return byte >= 0x20 && byte <= 0x7E; }

// The numbers of a parameter string ("1;5"), clamped so that no count of digits
// overflows; a missing number is 0.
struct Parameters {
  int first = 0;
  int second = 0;
  bool has_second = false;
  bool private_marker = false;  // begins with < = > ?: a report, not a key
};

Parameters parse_parameters(std::string_view text) {
  constexpr int kLargest = 100000;
  Parameters parameters;
  parameters.private_marker = !text.empty() && text[0] >= '<' && text[0] <= '?';
  int* number = &parameters.first;
  for (const char c : text) {
    if (c == ';') {
      if (number == &parameters.second) break;
      number = &parameters.second;
      parameters.has_second = true;
    } else if (c >= '0' && c <= '9' && *number < kLargest) {
      *number = *number * 10 + (c - '0');
    }
  }
  return parameters;
}

}  // namespace

TerminalKeyDecoder::TerminalKeyDecoder(const char* character_set, TypedSpellings& spellings)
    : to_unicode_("UTF-32LE", character_set),
      to_cp932_("CP932", "UTF-32LE"),
      spellings_(spellings) {
  sequence_.reserve(kLongestSequence);
  decoded_.reserve(kLongestSequence);
}

void TerminalKeyDecoder::feed(std::string_view bytes, TerminalKeySink& sink) {
  for (const char byte : bytes) feed_byte(byte, sink);
}

void TerminalKeyDecoder::feed_byte(char byte, TerminalKeySink& sink) {
  if (mouse_report_bytes_left_ > 0) {
    // The button byte is 32 + the button number, 3 meaning a release.
    if (mouse_report_bytes_left_-- == kOlderMouseReportBytes && ((byte - 32) & 3) != 3 &&
        ((byte - 32) & (32 | 64)) == 0) {
      sink.mouse_press();
    }
    return;
  }
  if (!sequence_.empty()) {
    sequence_byte(byte, sink);
    return;
  }
  if (character_bytes_ > 0) {
    character_byte(byte, sink);
    return;
  }
  const auto code = static_cast<std::uint8_t>(byte);
  if (byte == kEscape) {
    sequence_.push_back(byte);
  } else if (code == kDel) {
    sink.key_code(code_of(KeyCode::backspace));
  } else if (code < 0x80) {
    sink.key_code(code);
  } else {
    character_byte(byte, sink);
  }
}

void TerminalKeyDecoder::sequence_byte(char byte, TerminalKeySink& sink) {
  if (sequence_.size() == 1 && byte != '[' && byte != 'O') {
    // ESC and a byte that starts no sequence: Esc stood alone, the byte is a key of its own.
    end_sequence();
    sink.key_code(code_of(KeyCode::escape));
    feed_byte(byte, sink);
    return;
  }
  if (sequence_.size() > 1 && !can_be_in_sequence(byte)) {
    // Not a byte of a sequence: the unfinished one gives nothing, the byte counts alone.
    end_sequence();
    feed_byte(byte, sink);
    return;
  }
  if (sequence_.size() < kLongestSequence) {
    sequence_.push_back(byte);
  } else {
    sequence_overlong_ = true;
  }
  if (!sequence_overlong_) {
    if (sequence_.size() == 2) return;  // ESC [ or ESC O so far
    if (sequence_ == "\x1b[[") return;  // a Linux console's function key: one byte more
    if (sequence_.size() == 4 && sequence_[2] == '[') {  // ESC [ [ A..E: nothing
      end_sequence();
      return;
    }
  }
  if (!is_final_byte(byte) && !(sequence_[1] == '[' && byte == kShiftEnding)) return;
  if (sequence_overlong_) {
    end_sequence();
    return;
  }
  decode_sequence(sink);
}

void TerminalKeyDecoder::character_byte(char byte, TerminalKeySink& sink) {
  bool invalid = false;
  const std::optional<std::string> character = to_unicode_.feed(byte, invalid);
  if (invalid) {
    const bool ended_unfinished = character_bytes_ > 0;
    character_bytes_ = 0;
    sink.character_refused();
    // The byte that showed the character unfinished may start a key of its own.
    if (ended_unfinished) feed_byte(byte, sink);
    return;
  }
  if (!character) {
    ++character_bytes_;
    return;
  }
  character_bytes_ = 0;
  const std::optional<std::string> cp932 = to_cp932_.convert(*character);
  if (!cp932 || cp932->empty()) {
    sink.character_refused();
    return;
  }
  spellings_.note(*character);
  for (const char c : *cp932) sink.key_code(static_cast<std::uint8_t>(c));
}

void TerminalKeyDecoder::end_sequence() {
  sequence_.clear();
  sequence_overlong_ = false;
}

void TerminalKeyDecoder::finish_sequence(TerminalKeySink& sink) {
  const bool lone_escape = sequence_.size() == 1;
  end_sequence();
  mouse_report_bytes_left_ = 0;
  if (lone_escape) sink.key_code(code_of(KeyCode::escape));
}

void TerminalKeyDecoder::decode_sequence(TerminalKeySink& sink) {
  decoded_.assign(sequence_);
  end_sequence();
  const std::string_view sequence = decoded_;
  const bool csi = sequence[1] == '[';
  const char last = sequence.back();
  const Parameters parameters = parse_parameters(sequence.substr(2, sequence.size() - 3));

  if (!csi && last == 'M') {
    sink.key_code(code_of(KeyCode::enter));
    return;
  }
  if (sequence == "\x1b[M") {
    mouse_report_bytes_left_ = kOlderMouseReportBytes;
    return;
  }
  if (csi && sequence[2] == '<') {
    // Not a motion or the wheel.
    if (last == 'M' && (parameters.first & (32 | 64)) == 0) sink.mouse_press();
    return;
  }
  if (parameters.private_marker) return;

  if (csi &&
      (last == '~' || last == kShiftEnding || last == kCtrlEnding || last == kCtrlShiftEnding)) {
    const bool shift = last == kShiftEnding || last == kCtrlShiftEnding ||
                       (last == '~' && parameters.has_second && shift_held(parameters.second));
    for (const TildeKey& key : kTildeKeys) {
      if (key.number != parameters.first) continue;
      sink.key_code(code_of(key.key == KeyCode::home && shift ? KeyCode::clear : key.key));
    }
    return;
  }
  // ESC [ 1 ; modifier X, and the older ESC O modifier X.
  const int modifier = csi ? (parameters.has_second ? parameters.second : kNoModifier)
                           : (sequence.size() > 3 ? parameters.first : kNoModifier);
  const bool small_letter = last >= 'a' && last <= 'z';
  if (small_letter && sequence.size() > 3) return;  // rxvt sends its arrows bare
  for (const FinalKey& key : kFinalKeys) {
    if (key.final_byte != last || !key.key) continue;
    const bool shift_home = *key.key == KeyCode::home && shift_held(modifier);
    sink.key_code(code_of(shift_home ? KeyCode::clear : *key.key));
  }
}

}  // namespace zubrik::host::posix
