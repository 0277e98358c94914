// Turns the bytes a terminal sends into the console's key codes.
//
//   ESC [ A / B / C / D          Up 30, Down 31, Right 28, Left 29 (any modifiers)
//   ESC [ H, ESC O H, ESC [ 1~, ESC [ 7~     Home 11; with Shift (ESC [ 1;2H) 12
//   ESC [ F, ESC O F, ESC [ 4~, ESC [ 8~     End 21
//   ESC [ 2~  Insert 18     ESC [ 3~  Delete 4     ESC [ 5~ / 6~  Page Up 19 / Down 20
//   ESC [ E, ESC O E         the keypad's 5 without Num Lock: Clear 12
//   ESC O M                  the keypad's Enter: 13
//   ESC O P..S, ESC [ 11~..24~, other sequences     function keys: nothing
//   ESC [ < b ; x ; y M / m  mouse press / release (SGR reports)
//   ESC [ M b x y            a mouse report of the older form, from terminals without SGR
//   ESC alone                Esc 27, once no more bytes follow
//   DEL 127                  Backspace 8
//   other bytes              control codes as they are; characters of the locale's
//                            character set turned into CP932 bytes, lead byte first
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/posix/code_page.h"

namespace zubrik::host::posix {

class TerminalKeySink {
 public:
  virtual void key_code(std::uint8_t code) = 0;
  virtual void mouse_press() = 0;
  virtual void character_refused() = 0;  // a character with no CP932 form

 protected:
  ~TerminalKeySink() = default;
};

class TerminalKeyDecoder {
 public:
  // `character_set`: the encoding of typed characters (the locale's).
  explicit TerminalKeyDecoder(const char* character_set);

  void feed(std::string_view bytes, TerminalKeySink& sink);

  // The bytes so far end inside an escape sequence: wait a moment for the rest, then
  // call finish_sequence() if nothing came.
  bool inside_sequence() const { return !sequence_.empty() || mouse_report_bytes_left_ > 0; }
  void finish_sequence(TerminalKeySink& sink);

 private:
  void feed_byte(char byte, TerminalKeySink& sink);
  bool sequence_complete() const;
  void decode_sequence(TerminalKeySink& sink);

  CodePageConverter to_cp932_;
  std::string sequence_;  // an escape sequence being read, ESC included
  std::size_t mouse_report_bytes_left_ = 0;
};

}  // namespace zubrik::host::posix
