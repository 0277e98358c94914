/*
 * Cuts one answer out of a typed line and converts it to text or to a 16-bit integer. Both readers
 * skip leading blanks and take a field that ends at a separator or at the line's end; the text
 * reader also accepts a quoted field. An empty optional tells the caller that the answer is
 * rejected, while a radix number that is too large is raised as a run-time error instead.
 */
#include "console/answer_field.h"

#include <cmath>

#include "core/error_numbers.h"
#include "core/run_error.h"
#include "textio/number_reading.h"

namespace zubrik::console {

namespace errors = core::errors;

using core::Detail;
using core::raise_run_error;

namespace {

constexpr char kBlank = ' ';
constexpr char kQuote = '"';

bool is_separator(char c) { return c == ',' || c == ':'; }

std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && text.back() == kBlank) text.remove_suffix(1);
  return text;
}

// `bytes` is a view into the caller's line and must not outlive it.
struct Field {
  std::string_view bytes;
  bool rejected = false;
  bool separator_ended = false;  // the line holds another field: rejected once converted
};

Field unquoted_field(std::string_view rest) {
  Field field;
  // Without a separator `end` is npos, and the field is the whole rest of the line.
  const std::size_t end = rest.find_first_of(",:");
  field.separator_ended = end != std::string_view::npos;
  field.bytes = without_trailing_blanks(rest.substr(0, end));
  return field;
}

Field quoted_field(std::string_view rest) {  // rest begins after the opening quote
  Field field;
  const std::size_t closing = rest.find(kQuote);
  if (closing == std::string_view::npos) {
    // With no closing quote the field runs to the end of the line, and separators in it are
    // ordinary characters.
    field.bytes = without_trailing_blanks(rest);
    return field;
  }
  field.bytes = rest.substr(0, closing);
  // The first byte after the closing quote that is not a blank decides: "a" followed by a comma is
  // marked as separator-ended, "a" followed by b as rejected.
  for (std::size_t i = closing + 1; i < rest.size(); ++i) {
    if (rest[i] == kBlank) continue;
    if (is_separator(rest[i])) {
      field.separator_ended = true;
    } else {
      field.rejected = true;
    }
    break;
  }
  return field;
}

std::string_view skip_blanks(std::string_view line) {
  const std::size_t start = line.find_first_not_of(kBlank);
  return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

// Unsigned digits of the radix after "&H" (hexadecimal) or "&" and any one byte (octal).
std::int16_t radix_answer(std::string_view field) {
  const bool hex = field.size() > 1 && (field[1] == 'H' || field[1] == 'h');
  const int radix = hex ? 16 : 8;
  std::uint32_t value = 0;
  for (std::size_t i = 2; i < field.size(); ++i) {
    const char c = field[i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    // The first byte that is not a digit of the radix ends the number without rejecting it: "&O17"
    // gives 1 * 8 + 7 = 15, and "&O18" gives 1.
    if (d < 0 || d >= radix) break;
    value = value * radix + static_cast<std::uint32_t>(d);
    // Tested after every digit, so `value` never exceeds 32767 * 16 + 15 and cannot wrap around,
    // however many digits follow.
    if (value > 32767) raise_run_error(errors::kOverflow, Detail::answer_radix_too_large);
  }
  return static_cast<std::int16_t>(value);
}

std::optional<std::int16_t> decimal_answer(std::string_view field) {
  const textio::DecimalForm form = textio::read_decimal_form(field);
  if (!form.has_digit) {
    // A number that is only a point, with or without its sign, reads as 0.
    const bool only_point = field.substr(0, form.length).find('.') != std::string_view::npos;
    return only_point ? std::optional<std::int16_t>(0) : std::nullopt;
  }
  if (!form.exponent_in_range) return std::nullopt;
  const textio::ClassifiedNumber classified = textio::classify_decimal(form, '\0');
  if (classified.too_large) return std::nullopt;
  // In the default rounding mode 1.5 and 2.5 both give 2.
  const double rounded = std::nearbyint(classified.number.value);  // ties to even
  // The range is tested after rounding: -32768.5 rounds to -32768 and is accepted, 32767.5 rounds
  // to 32768 and is not. Written as a negation, the test also turns away a NaN.
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

}  // namespace

// An empty or blank line is a valid answer here and gives empty text, unlike in the integer
// reader.
std::optional<std::string> read_text_answer(std::string_view line) {
  const std::string_view rest = skip_blanks(line);
  const Field field =
      !rest.empty() && rest[0] == kQuote ? quoted_field(rest.substr(1)) : unquoted_field(rest);
  if (field.rejected || field.separator_ended) return std::nullopt;
  return std::string(field.bytes);
}

std::optional<std::int16_t> read_integer_answer(std::string_view line) {
  const std::string_view rest = skip_blanks(line);
  if (!rest.empty() && rest[0] == kQuote) return std::nullopt;
  const Field field = unquoted_field(rest);
  if (field.bytes.empty()) return std::nullopt;  // nothing, or a separator before anything
  // A blank inside the number may be followed only by blanks.
  const std::size_t blank = field.bytes.find(kBlank);
  if (blank != std::string_view::npos) return std::nullopt;  // trailing blanks are gone

  const std::optional<std::int16_t> value =
      field.bytes[0] == '&' ? std::optional<std::int16_t>(radix_answer(field.bytes))
                            : decimal_answer(field.bytes);
  // Tested after the conversion on purpose of order: "&HFFFF,1" raises the overflow, while "5,1"
  // is merely rejected.
  if (field.separator_ended) return std::nullopt;
  return value;
}

}  // namespace zubrik::console
