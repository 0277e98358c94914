#include "host/posix/terminal_keys.h"

#include <array>
#include <cstdlib>
#include <optional>

#include "core/key_codes.h"

namespace zubrik::host::posix {
namespace {

using core::code_of;
using core::KeyCode;

constexpr char kEscape = 0x1B;
constexpr std::uint8_t kDel = 127;
constexpr std::size_t kLongestSequence = 32;

struct FinalKey {
  char final_byte;
  std::optional<KeyCode> key;  // nothing: a key that gives no key code
};

// ESC [ ... final and ESC O final; ESC O M alone is the keypad's Enter (ESC [ M begins
// a mouse report of the older form).
constexpr std::array<FinalKey, 8> kFinalKeys{{
    {'A', KeyCode::up},
    {'B', KeyCode::down},
    {'C', KeyCode::right},
    {'D', KeyCode::left},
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

// ESC [ number ~; the function keys 11 to 24 give nothing.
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

constexpr int kShiftModifier = 2;  // ESC [ 1 ; 2 H

}  // namespace

TerminalKeyDecoder::TerminalKeyDecoder(const char* character_set)
    : to_cp932_("CP932", character_set) {}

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
    if (sequence_.size() == 1 && byte == kEscape) {
      sink.key_code(code_of(KeyCode::escape));  // Esc twice: the first one stands alone
      return;
    }
    sequence_.push_back(byte);
    if (sequence_.size() == 2 && byte != '[' && byte != 'O') {
      // ESC and a character: Alt held down, which gives no key code.
      sequence_.clear();
      return;
    }
    if (sequence_complete()) decode_sequence(sink);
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
    bool invalid = false;
    const std::optional<std::string> character = to_cp932_.feed(byte, invalid);
    if (invalid) sink.character_refused();
    if (character) {
      for (const char c : *character) sink.key_code(static_cast<std::uint8_t>(c));
    }
  }
}

bool TerminalKeyDecoder::sequence_complete() const {
  if (sequence_.size() < 3) return false;
  if (sequence_.size() >= kLongestSequence) return true;
  const char last = sequence_.back();
  if (sequence_[1] == 'O') return true;                    // ESC O and one byte
  if (sequence_.size() == 3 && last == '[') return false;  // ESC [ [ A: a console's F1
  return last >= 0x40 && last <= 0x7E;                     // the final byte of ESC [ ...
}

void TerminalKeyDecoder::finish_sequence(TerminalKeySink& sink) {
  if (sequence_ == std::string(1, kEscape)) sink.key_code(code_of(KeyCode::escape));
  sequence_.clear();
}

void TerminalKeyDecoder::decode_sequence(TerminalKeySink& sink) {
  const std::string sequence = std::move(sequence_);
  sequence_.clear();
  const char final_byte = sequence.back();
  const std::string parameters = sequence.substr(2, sequence.size() - 3);

  if (sequence[1] == 'O' && final_byte == 'M') {
    sink.key_code(code_of(KeyCode::enter));
    return;
  }
  if (sequence == "\x1b[M") {
    mouse_report_bytes_left_ = kOlderMouseReportBytes;
    return;
  }

  if (sequence[1] == '[' && !parameters.empty() && parameters[0] == '<') {
    if (final_byte == 'M') {
      const int button = std::atoi(parameters.c_str() + 1);
      if ((button & (32 | 64)) == 0) sink.mouse_press();  // not a motion or the wheel
    }
    return;
  }
  if (sequence.size() > 3 && sequence[2] == '[') return;  // ESC [ [ x: a function key

  const int first = std::atoi(parameters.c_str());
  if (final_byte == '~') {
    for (const TildeKey& key : kTildeKeys) {
      if (key.number == first) sink.key_code(code_of(key.key));
    }
    return;
  }
  const std::size_t separator = parameters.find(';');
  const int modifier =
      separator == std::string::npos ? 1 : std::atoi(parameters.c_str() + separator + 1);
  for (const FinalKey& key : kFinalKeys) {
    if (key.final_byte != final_byte || !key.key) continue;
    const bool shift_home = *key.key == KeyCode::home && modifier == kShiftModifier;
    sink.key_code(code_of(shift_home ? KeyCode::clear : *key.key));
  }
}

}  // namespace zubrik::host::posix
