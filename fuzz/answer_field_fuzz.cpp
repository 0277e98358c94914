// Fuzz target: the answer field of an answer line, for a text and for an integer answer.
//
// The whole input is one answer line. Checked against the answer field rules, written
// out again below from their wording (the decimal form through number_reference.h):
//
//   - a text answer never raises anything; when accepted unquoted it has no blank at
//     either end and holds no separator; when accepted quoted it holds no double quote;
//   - an integer answer is accepted in -32768 .. 32767, or rejected, or raises run-time
//     error 6, and 6 only for a field that begins with "&" after the leading blanks;
//   - both equal the reference outcome exactly (accepted with this text or value,
//     rejected, or error 6).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/answer_field.h"
#include "core/run_error.h"
#include "number_reference.h"
#include "shown_bytes.h"

namespace {

using namespace zubrik::fuzz;

constexpr char kBlank = ' ';
constexpr char kQuote = '"';

bool separator(char c) { return c == ',' || c == ':'; }

std::string_view trailing_blanks_removed(std::string_view s) {
  while (!s.empty() && s.back() == kBlank) s.remove_suffix(1);
  return s;
}

std::size_t first_non_blank(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == kBlank) ++i;
  return i;
}

// The text answer: the field's bytes, or nothing when the answer is rejected.
std::optional<std::string> reference_text_answer(std::string_view line) {
  std::size_t i = first_non_blank(line);
  if (i < line.size() && line[i] == kQuote) {
    const std::size_t closing = line.find(kQuote, i + 1);
    if (closing == std::string_view::npos) {
      return std::string(trailing_blanks_removed(line.substr(i + 1)));
    }
    std::size_t after = closing + 1;
    while (after < line.size() && line[after] == kBlank) ++after;
    if (after < line.size()) return std::nullopt;  // another byte, or a separator: rejected
    return std::string(line.substr(i + 1, closing - i - 1));
  }
  std::size_t end = i;
  while (end < line.size() && !separator(line[end])) ++end;
  if (end < line.size()) return std::nullopt;  // a separator: more than one answer
  return std::string(trailing_blanks_removed(line.substr(i, end - i)));
}

struct IntegerOutcome {
  bool error6 = false;
  std::optional<std::int16_t> value;  // nothing: rejected
};

IntegerOutcome reference_integer_answer(std::string_view line) {
  const std::size_t i = first_non_blank(line);
  if (i < line.size() && line[i] == kQuote) return {};
  std::size_t end = i;
  while (end < line.size() && !separator(line[end])) ++end;
  const bool more_answers = end < line.size();
  const std::string_view field = trailing_blanks_removed(line.substr(i, end - i));
  if (field.empty()) return {};
  if (field.find(kBlank) != std::string_view::npos) return {};  // a blank inside the number

  std::optional<std::int16_t> value;
  if (field[0] == '&') {
    // "&H" hexadecimal; "&" and any other byte: that byte skipped, octal digits.
    const bool hex = field.size() >= 2 && (field[1] == 'H' || field[1] == 'h');
    long digits_value = 0;
    for (std::size_t k = 2; k < field.size(); ++k) {
      const char c = field[k];
      int digit = -1;
      if (reference_digit(c)) digit = c - '0';
      if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (digit < 0 || digit >= (hex ? 16 : 8)) break;
      digits_value = digits_value * (hex ? 16 : 8) + digit;
      // Raised at once, before a second answer on the line is looked for.
      if (digits_value > 32767) return {true, std::nullopt};
    }
    value = static_cast<std::int16_t>(digits_value);
  } else {
    const ReferenceDecimal d = reference_decimal(field);
    if (!d.any_digit) {
      // Only a point, with or without a sign, reads as 0; anything else is no number.
      if (field.substr(0, d.length).find('.') != std::string_view::npos) value = 0;
    } else if (!d.exponent_out_of_range) {
      const ReferenceNumber n = reference_classify(d, 0);  // type marks are ignored
      if (!n.error6) {
        if (const std::optional<std::int64_t> r = reference_half_even(n.value, 16)) {
          value = static_cast<std::int16_t>(*r);
        }
      }
    }
  }
  if (more_answers) return {};
  return {false, value};
}

[[noreturn]] void fail(const char* what, std::string_view line) {
  std::fprintf(stderr, "answer field: %s for the line [%s]\n", what, shown(line).c_str());
  std::abort();
}

void check_text_answer(std::string_view line) {
  std::optional<std::string> got;
  try {
    got = zubrik::console::read_text_answer(line);
  } catch (const zubrik::core::RunError& error) {
    fail(("a text answer raised error " + std::to_string(error.number)).c_str(), line);
  }
  const std::size_t start = first_non_blank(line);
  const bool quoted = start < line.size() && line[start] == kQuote;
  if (got && !quoted) {
    if (!got->empty() && (got->front() == kBlank || got->back() == kBlank)) {
      fail("an unquoted text answer with a blank at an end", line);
    }
    if (got->find_first_of(",:") != std::string::npos)
      fail("an unquoted text answer with a separator", line);
  }
  if (got && quoted && got->find(kQuote) != std::string::npos)
    fail("a quoted text answer with a quote", line);
  if (got != reference_text_answer(line)) {
    fail(got ? ("the text answer [" + shown(*got) + "] where the rules differ").c_str()
             : "a text answer rejected where the rules accept it",
         line);
  }
}

void check_integer_answer(std::string_view line) {
  IntegerOutcome got;
  try {
    got.value = zubrik::console::read_integer_answer(line);
  } catch (const zubrik::core::RunError& error) {
    if (error.number != 6)
      fail(("an integer answer raised error " + std::to_string(error.number)).c_str(), line);
    const std::size_t start = first_non_blank(line);
    if (start == line.size() || line[start] != '&')
      fail("error 6 from a field that is no radix form", line);
    got.error6 = true;
  }
  const IntegerOutcome expected = reference_integer_answer(line);
  if (got.error6 != expected.error6) {
    fail(got.error6 ? "error 6 where the rules give none" : "no error 6 where the rules raise it",
         line);
  }
  if (got.value != expected.value) {
    const std::string what =
        "the integer answer " + (got.value ? std::to_string(*got.value) : std::string("rejected")) +
        " where the rules give " +
        (expected.value ? std::to_string(*expected.value) : std::string("rejected"));
    fail(what.c_str(), line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  check_text_answer(line);
  check_integer_answer(line);
  return 0;
}
