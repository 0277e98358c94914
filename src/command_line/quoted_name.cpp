#include "command_line/quoted_name.h"

#include <array>
#include <cstdint>

namespace zubrik::command_line {
namespace {

// What a character asks of the quoting. `needs_quotes`: the name cannot stand bare;
// `fits_double_quotes`: inside "..." it would mean itself (so a name whose only trouble
// is a single quote can be shown as "it's").
struct Judgement {
  bool needs_quotes = false;
  bool fits_double_quotes = true;
  bool escaped = false;       // shown as $'\..' escapes
  bool single_quote = false;  // shown as '\'' inside '...'
};

// ASCII characters a shell takes for something else, wherever they stand.
constexpr std::string_view kShellCharacters = "!\"$&()*;<=>?[\\^`|";
// Special only at the start of a name (a comment, the home folder).
constexpr std::string_view kSpecialFirst = "#~";
// Special only as a name of their own (a brace group).
constexpr std::string_view kSpecialAlone = "{}";

constexpr char32_t kDelete = 0x7F;
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;
constexpr char32_t kLineSeparator = 0x2028;
constexpr char32_t kParagraphSeparator = 0x2029;

bool is_control(char32_t code_point) {
  return code_point < 0x20 || code_point == kDelete ||
         (code_point >= kFirstC1 && code_point <= kLastC1) || code_point == kLineSeparator ||
         code_point == kParagraphSeparator;
}

constexpr Judgement kEscaped{true, false, true, false};
constexpr Judgement kQuoted{true, false, false, false};
constexpr Judgement kQuotedFitting{true, true, false, false};
constexpr Judgement kSingleQuote{true, true, false, true};
constexpr Judgement kBare{false, true, false, false};
constexpr Judgement kBareNotFitting{false, false, false, false};

// A one-byte ASCII character is judged by its byte, as the shell reads it.
Judgement judge_ascii(char byte, bool first, bool alone) {
  if (byte == ' ') return kQuotedFitting;
  if (byte == '\'') return kSingleQuote;
  if (kShellCharacters.find(byte) != std::string_view::npos) return kQuoted;
  if (kSpecialFirst.find(byte) != std::string_view::npos)
    return first ? kQuotedFitting : kBareNotFitting;
  if (kSpecialAlone.find(byte) != std::string_view::npos)
    return alone ? kQuotedFitting : kBareNotFitting;
  return kBare;
}

Judgement judge(std::string_view bytes, const host::LocaleCharacter& character, bool first,
                bool alone) {
  if (!character.code_point || is_control(*character.code_point)) return kEscaped;
  if (bytes.size() == 1 && *character.code_point < 0x80) return judge_ascii(bytes[0], first, alone);
  return kBare;
}

struct LetterEscape {
  char byte;
  char letter;
};
constexpr std::array<LetterEscape, 7> kLetterEscapes{
    {{'\a', 'a'}, {'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\v', 'v'}, {'\f', 'f'}, {'\r', 'r'}}};

// "\n", "\033", "\377": one byte inside $'...'.
std::string escape_of(char byte) {
  for (const LetterEscape& escape : kLetterEscapes) {
    if (escape.byte == byte) return {'\\', escape.letter};
  }
  const auto value = static_cast<std::uint8_t>(byte);
  return {'\\', static_cast<char>('0' + (value >> 6)), static_cast<char>('0' + ((value >> 3) & 7)),
          static_cast<char>('0' + (value & 7))};
}

}  // namespace

std::string quoted_name(std::string_view name,
                        const std::vector<host::LocaleCharacter>& characters) {
  std::vector<Judgement> judgements;
  judgements.reserve(characters.size());
  bool needs_quotes = false;
  bool fits_double_quotes = true;
  bool has_single_quote = false;
  std::size_t at = 0;
  for (const host::LocaleCharacter& character : characters) {
    const Judgement judgement =
        judge(name.substr(at, character.length), character, at == 0, characters.size() == 1);
    needs_quotes = needs_quotes || judgement.needs_quotes;
    fits_double_quotes = fits_double_quotes && judgement.fits_double_quotes;
    has_single_quote = has_single_quote || judgement.single_quote;
    judgements.push_back(judgement);
    at += character.length;
  }
  if (!needs_quotes) return std::string(name);
  if (has_single_quote && fits_double_quotes)
    return std::string(1, '"').append(name).append(1, '"');

  // '...', a single quote as '\'', each run of escaped characters as '$'...'' between.
  std::string quoted = "'";
  bool in_escapes = false;
  at = 0;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    const std::string_view bytes = name.substr(at, characters[i].length);
    at += characters[i].length;
    if (judgements[i].escaped) {
      if (!in_escapes) quoted += "'$'";
      in_escapes = true;
      for (const char byte : bytes) quoted += escape_of(byte);
      continue;
    }
    if (judgements[i].single_quote) {
      quoted += "'\\''";  // its first quote ends the escapes too
    } else {
      if (in_escapes) quoted += "''";
      quoted += bytes;
    }
    in_escapes = false;
  }
  return quoted + "'";
}

std::string quoted_name(std::string_view name, host::HostCommandLine& command_line) {
  return quoted_name(name, command_line.locale_characters(name));
}

std::string name_in_quotes(std::string_view name, host::HostCommandLine& command_line) {
  std::string shown = quoted_name(name, command_line);
  if (shown == name) shown = "'" + shown + "'";
  return shown;
}

}  // namespace zubrik::command_line
