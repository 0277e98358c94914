// Turns the bytes a terminal sends into the console's key codes.
//
//   ESC [ A / B / C / D          Up 30, Down 31, Right 28, Left 29 (any modifiers)
//   ESC [ a..d, ESC O a..d       the same arrows with Shift / Ctrl (rxvt)
//   ESC [ H, ESC O H, ESC [ 1~, ESC [ 7~     Home 11; with Shift held 12 (ESC [ 1;2H,
//                                ESC [ 1;6H, ESC [ 7;2~: a modifier 1 + bits, Shift the
//                                bit 1; rxvt's ESC [ 7$ and ESC [ 7@)
//   ESC [ F, ESC O F, ESC [ 4~, ESC [ 8~     End 21
//   ESC [ 2~  Insert 18     ESC [ 3~  Delete 4     ESC [ 5~ / 6~  Page Up 19 / Down 20
//                                (rxvt ends these with $ for Shift, ^ for Ctrl, @ for both)
//   ESC [ E, ESC O E         the keypad's 5 without Num Lock: Clear 12
//   ESC O M                  the keypad's Enter: 13
//   ESC O P..S, ESC [ 11~..24~, other sequences     function keys: nothing
//   ESC [ < b ; x ; y M / m  mouse press / release (SGR reports)
//   ESC [ M b x y            a mouse report of the older form, from terminals without SGR
//   ESC alone                Esc 27, once no more bytes follow; ESC and a byte that
//                            starts no sequence is Esc and that byte's own key (a terminal
//                            sends the same for Alt and the key)
//   DEL 127                  Backspace 8
//   other bytes              control codes as they are; characters of the locale's
//                            character set turned into CP932 bytes, lead byte first
//
// No byte of a sequence is ever typed: a sequence is read to its final byte however long
// it runs, and a byte that cannot belong to one (a control code, ESC, a byte above 0x7E)
// ends it unfinished and then counts on its own. A character the locale's set does not
// hold, one left unfinished (refused as soon as a byte shows it ends there, that byte then
// counting on its own) and one with no CP932 form are refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/posix/code_page.h"
#include "host/posix/typed_spellings.h"

namespace zubrik::host::posix {

class TerminalKeySink {
 public:
  virtual void key_code(std::uint8_t code) = 0;
  virtual void mouse_press() = 0;
  // A typed character that gives no key code: not valid in the locale's character set,
  // left unfinished, or with no CP932 form.
  virtual void character_refused() = 0;

 protected:
  ~TerminalKeySink() = default;
};

class TerminalKeyDecoder {
 public:
  // `character_set`: the encoding of typed characters (the locale's); `spellings`: where
  // each character that gives key codes is noted as typed, for the file system.
  TerminalKeyDecoder(const char* character_set, TypedSpellings& spellings);

  void feed(std::string_view bytes, TerminalKeySink& sink);

  // The bytes so far end inside an escape sequence: wait a moment for the rest, then
  // call finish_sequence() if nothing came.
  bool inside_sequence() const { return !sequence_.empty() || mouse_report_bytes_left_ > 0; }
  void finish_sequence(TerminalKeySink& sink);

 private:
  void feed_byte(char byte, TerminalKeySink& sink);
  void sequence_byte(char byte, TerminalKeySink& sink);
  void character_byte(char byte, TerminalKeySink& sink);
  void decode_sequence(TerminalKeySink& sink);
  void end_sequence();

  CodePageConverter to_unicode_;     // the locale's character set to UTF-32
  CodePageConverter to_cp932_;       // UTF-32 to CP932
  TypedSpellings& spellings_;        // each character typed, noted
  std::size_t character_bytes_ = 0;  // of a character not finished yet
  std::string sequence_;             // an escape sequence being read, ESC included
  std::string decoded_;              // a complete one, while it is decoded
  bool sequence_overlong_ = false;   // longer than the decoder keeps: it gives nothing
  std::size_t mouse_report_bytes_left_ = 0;
};

}  // namespace zubrik::host::posix
