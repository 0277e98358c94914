// The bytes a terminal sends, turned into the console's key codes: escape sequences of
// the editing keys, function keys that give nothing, control codes, mouse reports and
// typed characters in UTF-8 turned into CP932.
#include "host/posix/terminal_keys.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/posix/typed_spellings.h"

namespace zubrik::host::posix {
namespace {

// What the decoder handed on, in order: a key code, a mouse press or a refusal.
struct Outcome {
  std::vector<int> events;
  bool operator==(const Outcome&) const = default;
};

constexpr int kPress = -1;
constexpr int kRefused = -2;

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << "{";
  for (const int event : outcome.events) {
    if (event == kPress) {
      out << " press";
    } else if (event == kRefused) {
      out << " refused";
    } else {
      out << " " << event;
    }
  }
  return out << " }";
}

class Recorder final : public TerminalKeySink {
 public:
  void key_code(std::uint8_t code) override { outcome.events.push_back(code); }
  void mouse_press() override { outcome.events.push_back(kPress); }
  void character_refused() override { outcome.events.push_back(kRefused); }

  Outcome outcome;
};

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<int> events;
};

const std::string kEsc = "\x1b";

const KeyCase kKeyCases[] = {
    // Arrows, bare, with modifiers and in the keypad's application mode.
    {"Up", kEsc + "[A", {30}},
    {"Down", kEsc + "[B", {31}},
    {"Right", kEsc + "[C", {28}},
    {"Left", kEsc + "[D", {29}},
    {"Ctrl+Right", kEsc + "[1;5C", {28}},
    {"Shift+Up", kEsc + "[1;2A", {30}},
    {"Alt+Left", kEsc + "[1;3D", {29}},
    {"Up in application mode", kEsc + "OA", {30}},
    // Home and End in all their forms; only Shift+Home differs.
    {"Home CSI", kEsc + "[H", {11}},
    {"Home SS3", kEsc + "OH", {11}},
    {"Home 1~", kEsc + "[1~", {11}},
    {"Home 7~", kEsc + "[7~", {11}},
    {"Shift+Home", kEsc + "[1;2H", {12}},
    {"Ctrl+Home", kEsc + "[1;5H", {11}},
    // Any Home with Shift held is Shift+Home: the modifier is 1 + a bit set, Shift its 1.
    {"Alt+Home", kEsc + "[1;3H", {11}},
    {"Alt+Shift+Home", kEsc + "[1;4H", {12}},
    {"Ctrl+Shift+Home", kEsc + "[1;6H", {12}},
    {"Ctrl+Alt+Shift+Home", kEsc + "[1;8H", {12}},
    {"Meta+Shift+Home", kEsc + "[1;10H", {12}},
    {"Meta+Home", kEsc + "[1;9H", {11}},
    {"Shift+Home in application mode", kEsc + "O2H", {12}},
    {"Shift+Home of the VT220 form", kEsc + "[1;2~", {12}},
    {"Ctrl+Shift+Home of the VT220 form", kEsc + "[7;6~", {12}},
    {"Ctrl+Home of the VT220 form", kEsc + "[1;5~", {11}},
    // rxvt: Shift ends the VT220 form with $, Ctrl with ^, both with @; Shift+arrows
    // with a small letter after CSI, Ctrl+arrows after SS3.
    {"rxvt Shift+Home", kEsc + "[7$", {12}},
    {"rxvt Ctrl+Home", kEsc + "[7^", {11}},
    {"rxvt Ctrl+Shift+Home", kEsc + "[7@", {12}},
    {"rxvt Shift+End", kEsc + "[8$", {21}},
    {"rxvt Shift+Insert", kEsc + "[2$", {18}},
    {"rxvt Shift+Delete", kEsc + "[3$", {4}},
    {"rxvt Ctrl+Page Up", kEsc + "[5^", {19}},
    {"rxvt Shift+Page Down", kEsc + "[6$", {20}},
    {"rxvt Shift+F1", kEsc + "[23$", {}},
    {"rxvt Ctrl+F5", kEsc + "[15^", {}},
    {"rxvt Shift+Up", kEsc + "[a", {30}},
    {"rxvt Shift+Down", kEsc + "[b", {31}},
    {"rxvt Shift+Right", kEsc + "[c", {28}},
    {"rxvt Shift+Left", kEsc + "[d", {29}},
    {"rxvt Ctrl+Up", kEsc + "Oa", {30}},
    {"rxvt Ctrl+Left", kEsc + "Od", {29}},
    {"rxvt Shift+Home and a letter", kEsc + "[7$x", {12, 'x'}},
    {"End CSI", kEsc + "[F", {21}},
    {"End SS3", kEsc + "OF", {21}},
    {"End 4~", kEsc + "[4~", {21}},
    {"End 8~", kEsc + "[8~", {21}},
    {"Shift+End", kEsc + "[1;2F", {21}},
    {"Insert", kEsc + "[2~", {18}},
    {"Delete", kEsc + "[3~", {4}},
    {"Ctrl+Delete", kEsc + "[3;5~", {4}},
    {"Page Up", kEsc + "[5~", {19}},
    {"Page Down", kEsc + "[6~", {20}},
    {"keypad 5 CSI", kEsc + "[E", {12}},
    {"keypad 5 SS3", kEsc + "OE", {12}},
    {"keypad Enter", kEsc + "OM", {13}},
    // Function keys and other sequences: nothing, and nothing left over.
    {"F1", kEsc + "OP", {}},
    {"F2", kEsc + "OQ", {}},
    {"F3", kEsc + "OR", {}},
    {"F4", kEsc + "OS", {}},
    {"F1 of xterm's VT220 form", kEsc + "[11~", {}},
    {"F5", kEsc + "[15~", {}},
    {"F12", kEsc + "[24~", {}},
    {"Ctrl+F5", kEsc + "[15;5~", {}},
    {"Shift+F1", kEsc + "[1;2P", {}},
    {"F1 of the Linux console", kEsc + "[[A", {}},
    {"F5 of the Linux console", kEsc + "[[E", {}},
    {"Shift+Tab", kEsc + "[Z", {}},
    {"Shift+F1 of the older SS3 form", kEsc + "O2P", {}},
    {"Ctrl+Up of the older SS3 form", kEsc + "O5A", {30}},
    // However long a sequence runs, none of its bytes is typed.
    {"a sequence longer than the decoder keeps", kEsc + "[" + std::string(40, '9') + "~A", {'A'}},
    {"an arrow with an overlong parameter", kEsc + "[1;" + std::string(60, '5') + "A", {}},
    {"a mouse report of more than 32 bytes",
     kEsc + "[<0;" + std::string(30, '1') + ";" + std::string(30, '2') + "m",
     {}},
    // A byte that cannot be part of a sequence ends it unfinished and counts on its own.
    {"Esc inside a sequence starts a new one", kEsc + "[1;" + kEsc + "[A", {30}},
    {"Enter inside a sequence", kEsc + "[1;\r", {13}},
    {"a character inside a sequence", kEsc + "[1テ", {0x83, 0x65}},
    {"CSI M is no Enter: it starts a mouse report", kEsc + "[M" + " !!", {kPress}},
    {"an older mouse report's release", kEsc + "[M" + "#!!", {}},
    {"an older mouse report's wheel", kEsc + "[M" + "`!!", {}},
    // Single bytes.
    {"DEL is Backspace", "\x7f", {8}},
    {"Ctrl+H", "\x08", {8}},
    {"Ctrl+A", "\x01", {1}},
    {"Ctrl+C", "\x03", {3}},
    {"Tab", "\t", {9}},
    {"Enter", "\r", {13}},
    {"Ctrl+X", "\x18", {24}},
    {"Ctrl+Z", "\x1a", {26}},
    {"Ctrl+Backslash", "\x1c", {28}},
    {"Ctrl+]", "\x1d", {29}},
    {"Ctrl+^", "\x1e", {30}},
    {"Ctrl+_", "\x1f", {31}},
    {"printable ASCII", "a Z~", {'a', ' ', 'Z', '~'}},
    // Esc: a second ESC shows that the first one stood alone.
    {"Esc before a sequence", kEsc + kEsc + "[A", {27, 30}},
    // Esc and a key typed at once: the terminal cannot tell them from Alt and the key, and
    // gives the key after the Esc.
    {"Esc and a letter", kEsc + "x", {27, 'x'}},
    {"Esc and two letters", kEsc + "xa", {27, 'x', 'a'}},
    {"Esc and Enter", kEsc + "\r", {27, 13}},
    {"Esc and Backspace", kEsc + "\x7f", {27, 8}},
    {"Esc and a character", kEsc + "テ", {27, 0x83, 0x65}},
    {"keys around a sequence", "a" + kEsc + "[Cb", {'a', 28, 'b'}},
    // Mouse reports (SGR): a press of any button counts, nothing else does.
    {"left press", kEsc + "[<0;10;5M", {kPress}},
    {"left release", kEsc + "[<0;10;5m", {}},
    {"right press", kEsc + "[<2;1;1M", {kPress}},
    {"press with Shift", kEsc + "[<4;80;24M", {kPress}},
    {"wheel up", kEsc + "[<64;10;5M", {}},
    {"wheel down", kEsc + "[<65;10;5M", {}},
    {"drag", kEsc + "[<32;11;5M", {}},
    {"press and release", kEsc + "[<0;3;3M" + kEsc + "[<0;3;3m", {kPress}},
    // Typed characters: CP932, lead byte first.
    {"katakana", "テ", {0x83, 0x65}},
    {"kanji", "漢", {0x8A, 0xBF}},
    {"ideographic comma", "、", {0x81, 0x41}},
    {"half-width katakana", "ｱ", {0xB1}},
    {"a word", "テスト", {0x83, 0x65, 0x83, 0x58, 0x83, 0x67}},
    {"emoji", "😀", {kRefused}},
    {"letter with no CP932 form", "é", {kRefused}},
    {"typing goes on after a refusal", "😀a", {kRefused, 'a'}},
    {"a byte that starts no UTF-8 character", "\xffz", {kRefused, 'z'}},
    {"a continuation byte alone",
     "a\x80"
     "b",
     {'a', kRefused, 'b'}},
    // A character left unfinished is refused as soon as a byte shows that it ends there,
    // and that byte counts on its own.
    {"an unfinished character and Enter", "A\xe5\x9c\r", {'A', kRefused, 13}},
    {"an unfinished character and a letter", "\xe3\x81z", {kRefused, 'z'}},
    {"an unfinished character and a character", "\xe3\x81テ", {kRefused, 0x83, 0x65}},
    {"an unfinished character and a sequence", "\xe3" + kEsc + "[D", {kRefused, 29}},
    {"an unfinished character and an invalid byte", "\xe3\xff", {kRefused, kRefused}},
    {"a character with no CP932 form and Enter", "Aé\r", {'A', kRefused, 13}},
    // Characters CP932 has twice are typed as Windows types them: JIS X 0208 first, then
    // NEC's row 13, then IBM's extension.
    {"codes CP932 has twice", "≒Ⅰ纊", {0x81, 0xE0, 0x87, 0x54, 0xFA, 0x5C}},
};

Outcome decode(const std::vector<std::string>& pieces) {
  TypedSpellings spellings;
  TerminalKeyDecoder decoder("UTF-8", spellings);
  Recorder recorder;
  for (const std::string& piece : pieces) decoder.feed(piece, recorder);
  EXPECT_FALSE(decoder.inside_sequence()) << "a complete input leaves no sequence open";
  return recorder.outcome;
}

TEST(TerminalKeys, BytesGiveTheirKeyCodes) {
  for (const KeyCase& c : kKeyCases) {
    EXPECT_EQ(decode({c.bytes}), Outcome{c.events}) << c.name;
  }
}

// The terminal's bytes arrive in whatever pieces read(2) returns.
TEST(TerminalKeys, ASplitAnywhereGivesTheSameKeys) {
  for (const KeyCase& c : kKeyCases) {
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      EXPECT_EQ(decode({c.bytes.substr(0, split), c.bytes.substr(split)}), Outcome{c.events})
          << c.name << ", split after byte " << split;
    }
  }
}

TEST(TerminalKeys, EscAloneWaitsForTheSequenceToFinish) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> before_finish;
    std::vector<int> after_finish;
  };
  const Case cases[] = {
      {"lone Esc", kEsc, {}, {27}},
      {"Esc after a key", "a" + kEsc, {'a'}, {'a', 27}},
      {"Esc twice", kEsc + kEsc, {27}, {27, 27}},
      {"an unfinished sequence gives nothing", kEsc + "[1;", {}, {}},
      {"an unfinished SS3 gives nothing", kEsc + "O", {}, {}},
  };
  for (const Case& c : cases) {
    TypedSpellings spellings;
    TerminalKeyDecoder decoder("UTF-8", spellings);
    Recorder recorder;
    decoder.feed(c.bytes, recorder);
    EXPECT_EQ(recorder.outcome, Outcome{c.before_finish}) << c.name;
    EXPECT_TRUE(decoder.inside_sequence()) << c.name;
    decoder.finish_sequence(recorder);
    EXPECT_EQ(recorder.outcome, Outcome{c.after_finish}) << c.name;
    EXPECT_FALSE(decoder.inside_sequence()) << c.name;
    // The decoder starts afresh: the next bytes are not taken as part of a sequence.
    decoder.feed("[A", recorder);
    std::vector<int> expected = c.after_finish;
    expected.insert(expected.end(), {'[', 'A'});
    EXPECT_EQ(recorder.outcome, Outcome{expected}) << c.name;
  }
}

TEST(TerminalKeys, FinishingWithNoSequenceOpenGivesNothing) {
  TypedSpellings spellings;
  TerminalKeyDecoder decoder("UTF-8", spellings);
  Recorder recorder;
  decoder.feed(kEsc + "[A", recorder);
  decoder.finish_sequence(recorder);
  EXPECT_EQ(recorder.outcome, Outcome{{30}});
}

}  // namespace
}  // namespace zubrik::host::posix
