// Names as failure lines show them: bare when a shell takes them as they are, else quoted
// as ls's shell-escape style quotes them (the rows in UTF-8 are ls's own output in
// C.UTF-8), divided into characters by the POSIX host's iconv.
#include "command_line/quoted_name.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/posix/locale_characters.h"

namespace zubrik::command_line {
namespace {

// One row of the table: a name as raw bytes, the character set those bytes are read in, and the
// exact bytes expected back.
struct QuotingCase {
  const char* what;
  // Decides what the same bytes mean: 95 5C is one character in CP932, while in UTF-8 95 cannot
  // begin a character and 5C is a backslash.
  const char* character_set;
  std::string name;
  // Still in the row's character set, not converted for display, so the CP932 rows expect raw
  // bytes such as 95 5C here too.
  std::string shown;
};

// Divides the name into characters, then quotes it by that division. Both steps must get the same
// string, as the division describes that name alone. The converter is built anew on each call,
// which lets one table mix character sets.
std::string shown_in(const char* character_set, const std::string& name) {
  host::posix::LocaleCharacters characters(character_set);
  return quoted_name(name, characters.divide(name));
}

TEST(QuotedName, AsLsQuotesItInItsShellEscapeStyle) {
  // Some literals are split in two because a hex escape takes every hex digit after it: "\x01"
  // joined to "control" would read as the byte 1C and "ontrol". Bytes without a letter escape are
  // expected as three octal digits, so 95 gives \225. The Japanese rows need the compiler to store
  // literals as UTF-8.
  const QuotingCase cases[] = {
      {"plain", "UTF-8", "data/b.txt", "data/b.txt"},
      {"plain Japanese", "UTF-8", "データ/土地利用.txt", "データ/土地利用.txt"},
      {"only safe punctuation", "UTF-8", "-a@b%c+d,e:f]g_h.txt", "-a@b%c+d,e:f]g_h.txt"},
      {"a space", "UTF-8", "my data/b.txt", "'my data/b.txt'"},
      {"a blank at the end", "UTF-8", "b .txt", "'b .txt'"},
      {"a single quote", "UTF-8", "it's.txt", "\"it's.txt\""},
      {"a single quote and a blank", "UTF-8", "it's あ.txt", "\"it's あ.txt\""},
      {"single quotes only", "UTF-8", "''", "\"''\""},
      {"a single quote and a shell character", "UTF-8", "it's $5.txt", "'it'\\''s $5.txt'"},
      {"a double quote", "UTF-8", "say \"mesh\".txt", "'say \"mesh\".txt'"},
      {"both quotes", "UTF-8", "a\"b'c.txt", "'a\"b'\\''c.txt'"},
      {"a newline", "UTF-8", "a\nb.txt", "'a'$'\\n''b.txt'"},
      {"a newline first", "UTF-8", "\nb.txt", "''$'\\n''b.txt'"},
      {"a tab and a control byte", "UTF-8",
       "tab\tand\x01"
       "control.txt",
       "'tab'$'\\t''and'$'\\001''control.txt'"},
      {"a run of control bytes", "UTF-8",
       "a\x01\x02"
       "b.txt",
       "'a'$'\\001\\002''b.txt'"},
      {"lettered escapes", "UTF-8",
       "a\a\b\v\f"
       "b",
       "'a'$'\\a\\b\\v\\f''b'"},
      {"CR, DEL and ESC", "UTF-8",
       "a\rb\x7f"
       "c\x1b"
       "d.txt",
       "'a'$'\\r''b'$'\\177''c'$'\\033''d.txt'"},
      {"a control byte at the end", "UTF-8", "\x01", "''$'\\001'"},
      {"a single quote after a newline", "UTF-8", "a\n'b.txt", "'a'$'\\n'\\''b.txt'"},
      {"an invalid UTF-8 byte", "UTF-8",
       "x\xff"
       "y.txt",
       "'x'$'\\377''y.txt'"},
      {"a single quote and an invalid byte", "UTF-8", "it's\xff.txt", "'it'\\''s'$'\\377''.txt'"},
      {"a character cut short at the end", "UTF-8", "a\xe3\x81", "'a'$'\\343\\201'"},
      {"a C1 control (U+0085)", "UTF-8", "a\u0085b.txt", "'a'$'\\302\\205''b.txt'"},
      {"the line separator U+2028", "UTF-8", "a\u2028b.txt", "'a'$'\\342\\200\\250''b.txt'"},
      {"the wave dash U+301C", "UTF-8", "L03\u301C.txt", "L03\u301C.txt"},
      {"the fullwidth tilde U+FF5E", "UTF-8", "L03\uFF5E.txt", "L03\uFF5E.txt"},
      {"the yen sign U+00A5", "UTF-8",
       "\u00A5"
       "100.txt",
       "\u00A5"
       "100.txt"},
      {"NEC and IBM extension characters", "UTF-8", "①髙.txt", "①髙.txt"},
      {"CP932's other look-alikes", "UTF-8", "−—¢£¬‖.txt", "−—¢£¬‖.txt"},
      {"# first", "UTF-8", "#1.txt", "'#1.txt'"},
      {"# inside", "UTF-8", "a#1.txt", "a#1.txt"},
      {"~ first", "UTF-8", "~a.txt", "'~a.txt'"},
      {"~ inside", "UTF-8", "a~b.txt", "a~b.txt"},
      {"# inside with a single quote", "UTF-8", "it's #1.txt", "'it'\\''s #1.txt'"},
      {"a lone brace", "UTF-8", "{", "'{'"},
      {"two braces", "UTF-8", "{}", "{}"},
      {"a backslash", "UTF-8", "a\\b.txt", "'a\\b.txt'"},
      {"an equals sign", "UTF-8", "a=b.txt", "'a=b.txt'"},
      {"a glob", "UTF-8", "a*b?[c].txt", "'a*b?[c].txt'"},
      {"more shell characters", "UTF-8", "a!b&c|d;e^f`g(h)<i>.txt", "'a!b&c|d;e^f`g(h)<i>.txt'"},
      // In CP932 the second byte of a double-byte character may be a backslash: 表 is
      // 95 5C. It is part of its character, never quoted for itself.
      {"CP932: 表 (95 5C)", "CP932", "\x95\x5c.txt", "\x95\x5c.txt"},
      {"CP932: 表 and a blank", "CP932", "\x95\x5c 1.txt", "'\x95\x5c 1.txt'"},
      {"CP932: a backslash of its own", "CP932", "a\\b.txt", "'a\\b.txt'"},
      {"CP932: a lead byte cut short", "CP932", "a\x95", "'a'$'\\225'"},
      {"CP932: wave dash 81 60 and yen 5C", "CP932", "L03\x81\x60.txt", "L03\x81\x60.txt"},
  };
  for (const QuotingCase& c : cases) {
    // EXPECT rather than ASSERT, so one wrong row does not hide those after it; the label tells
    // which row failed.
    EXPECT_EQ(shown_in(c.character_set, c.name), c.shown) << c.what;
  }
}

// Whatever the name, what is shown is one line: no byte below 0x20 and no DEL.
TEST(QuotedName, IsAlwaysOneLineOfPrintableBytes) {
  // An int, since an unsigned char would wrap from 255 to 0 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) {
    // The count-and-character constructor keeps byte 0 within the name, where a C string would
    // end. The "b" behind it leaves each byte from 0x80 up an invalid sequence in UTF-8, as no
    // lead byte can be completed by it.
    const std::string name = "a" + std::string(1, static_cast<char>(byte)) + "b.txt";
    const std::string shown = shown_in("UTF-8", name);
    for (const char c : shown) {
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
      // count as below 0x20.
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
          << "byte " << byte << " shown as " << shown;
    }
  }
}

}  // namespace
}  // namespace zubrik::command_line
