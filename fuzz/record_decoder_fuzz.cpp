// Fuzz target: taking a mesh record apart, over arbitrary records and 7-byte fields.
//
// The first input byte gives the item count N (1 to 40), the rest is the record. The
// target decodes the record the way the conversion run does (the mesh code and its six
// digit parts, the N area values, the 100 cell codes) and also reads every 7-byte window
// of the record and the whole record as a number, and checks:
//
//   - only run-time errors 5 and 6 ever come out, and each exactly where the rules raise
//     it (a bad substring position or length; an exponent or value out of range);
//   - every number lies in its precision class's range: a 16-bit or 32-bit integer is
//     whole and in its range, a single value is exactly a float, a double is finite;
//   - each number, class and rounding equals a reference reading of the rules
//     (number_reference.h), independent of textio/number_reading.cpp;
//   - the mesh-code parts never fail (two bytes cannot spell an out-of-range number),
//     the cell codes are the record's single bytes or empty beyond its end, and a cell
//     is written unless its code is exactly "F".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "conversion/mesh_record.h"
#include "core/run_error.h"
#include "number_reference.h"
#include "shown_bytes.h"
#include "textio/number_reading.h"

namespace {

using zubrik::core::RunError;
using zubrik::textio::Number;
using zubrik::textio::Precision;
using namespace zubrik::fuzz;

[[noreturn]] void fail(const char* what, std::string_view text, const std::string& detail = {}) {
  std::fprintf(stderr, "record decoder: %s for [%s] %s\n", what, shown(text).c_str(),
               detail.c_str());
  std::abort();
}

void expect(bool condition, const char* what, std::string_view text) {
  if (!condition) fail(what, text);
}

const char* class_name(Precision p) {
  switch (p) {
    case Precision::integer16: return "integer16";
    case Precision::integer32: return "integer32";
    case Precision::single: return "single";
    case Precision::double_precision: return "double";
  }
  return "?";
}

bool same_class(Precision p, ReferenceClass r) {
  switch (r) {
    case ReferenceClass::integer16: return p == Precision::integer16;
    case ReferenceClass::integer32: return p == Precision::integer32;
    case ReferenceClass::single: return p == Precision::single;
    case ReferenceClass::double_precision: return p == Precision::double_precision;
    case ReferenceClass::unspecified: return true;
  }
  return false;
}

// The class's range: what any number of that class can hold.
void expect_in_class_range(const Number& n, std::string_view text) {
  const double v = n.value;
  expect(!std::isnan(v), "a NaN", text);
  switch (n.precision) {
    case Precision::integer16:
      expect(v == std::trunc(v) && v >= -32768 && v <= 32767, "a 16-bit integer out of range",
             text);
      break;
    case Precision::integer32:
      expect(v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0,
             "a 32-bit integer out of range", text);
      break;
    case Precision::single:
      expect(std::isfinite(v) && static_cast<double>(static_cast<float>(v)) == v,
             "a single value that is no float", text);
      break;
    case Precision::double_precision:
      expect(std::isfinite(v), "a double that is not finite", text);
      break;
  }
}

// Runs `step`; a run-time error other than 5 or 6 fails at once. Returns the error or 0.
template <typename Step>
int error_of(Step step, std::string_view text) {
  try {
    step();
  } catch (const RunError& error) {
    if (error.number != 5 && error.number != 6) {
      fail("run-time error other than 5 or 6", text, std::to_string(error.number));
    }
    return error.number;
  }
  return 0;
}

// One integer rounding of a number against the reference, and its range error.
template <typename Round>
void check_rounding(const char* what, Round round, std::optional<std::int64_t> expected,
                    const Number& n, std::string_view text) {
  std::int64_t got = 0;
  const int error = error_of([&] { got = round(); }, text);
  if (expected ? error == 0 && got == *expected : error == 6) return;
  char detail[160];
  std::snprintf(
      detail, sizeof detail, "%s of %.17g: %s, the rules give %s", what, n.value,
      error != 0 ? ("error " + std::to_string(error)).c_str() : std::to_string(got).c_str(),
      expected ? std::to_string(*expected).c_str() : "error 6");
  fail("a rounding that differs from the rule", text, detail);
}

void check_roundings(const Number& n, std::string_view text) {
  using namespace zubrik::textio;
  check_rounding(
      "half-even 16", [&] { return round_half_even_16(n); }, reference_half_even(n.value, 16), n,
      text);
  check_rounding(
      "half-even 32", [&] { return round_half_even_32(n); }, reference_half_even(n.value, 32), n,
      text);
  check_rounding(
      "half-away 16", [&] { return round_half_away_16(n.value); }, reference_half_away(n.value, 16),
      n, text);
  check_rounding(
      "half-away 32", [&] { return round_half_away_32(n.value); }, reference_half_away(n.value, 32),
      n, text);
}

// text-to-number on `text`, against the reference; the number, or nothing after error 6.
// The roundings are tried too when `with_roundings`.
std::optional<Number> check_number(std::string_view text, bool with_roundings = true) {
  Number n;
  const int error = error_of([&] { n = zubrik::textio::text_to_number(text); }, text);
  expect(error != 5, "error 5 from text-to-number", text);
  const ReferenceNumber expected = reference_text_to_number(text);
  if (expected.error6 || error == 6) {
    if (!(expected.error6 && error == 6)) {
      fail("error 6 where the rules differ", text,
           expected.error6 ? "(the rules raise 6)" : "(the rules give a number)");
    }
    return std::nullopt;
  }
  expect_in_class_range(n, text);
  if (static_cast<long double>(n.value) != expected.value ||
      !same_class(n.precision, expected.precision)) {
    char detail[160];
    std::snprintf(detail, sizeof detail, "got %.17g %s, the rules give %.21Lg", n.value,
                  class_name(n.precision), expected.value);
    fail("a number that differs from the rule", text, detail);
  }
  if (with_roundings) check_roundings(n, text);
  return n;
}

// The substring rule, straight from its wording: error 5, empty beyond the end, or the
// bytes from position p on, at most n of them.
std::optional<std::string_view> reference_substring(std::string_view text, std::int32_t p,
                                                    std::int32_t n) {
  if (p < 1 || n < 0) return std::nullopt;
  if (static_cast<std::size_t>(p) > text.size()) return std::string_view();
  const std::size_t available = text.size() - static_cast<std::size_t>(p) + 1;
  return text.substr(static_cast<std::size_t>(p) - 1,
                     std::min(static_cast<std::size_t>(n), available));
}

std::string_view checked_substring(std::string_view record, std::int32_t p, std::int32_t n) {
  std::string_view got;
  const int error = error_of([&] { got = zubrik::conversion::substring(record, p, n); }, record);
  const std::optional<std::string_view> expected = reference_substring(record, p, n);
  const bool same =
      expected ? error == 0 && got == *expected && (got.empty() || got.data() == expected->data())
               : error == 5;
  if (!same) {
    fail("a substring that differs from the rule", record,
         "position " + std::to_string(p) + ", length " + std::to_string(n));
  }
  return got;
}

void check_mesh_code(std::string_view record) {
  const std::string_view mesh = checked_substring(record, zubrik::conversion::kMeshCodePosition,
                                                  zubrik::conversion::kMeshCodeLength);
  std::string_view parts[6];
  expect(error_of([&] { parts[0] = zubrik::conversion::left_part(mesh, 2); }, mesh) == 0,
         "an error from the left part of the mesh code", mesh);
  expect(parts[0] == mesh.substr(0, 2), "a left part that differs from the rule", mesh);
  parts[1] = checked_substring(mesh, 3, 2);
  for (int k = 5; k <= 8; ++k) parts[k - 3] = checked_substring(mesh, k, 1);
  for (int k = 0; k < 6; ++k) {
    const std::optional<Number> n = check_number(parts[k]);
    expect(n.has_value(), "a mesh-code part that fails", parts[k]);
    const double limit = k < 2 ? 99 : 9;  // two bytes spell at most 99, one at most 9
    expect(std::fabs(n->value) <= limit, "a mesh-code part out of its range", parts[k]);
  }
}

void check_area_values(std::string_view record, int items) {
  for (int i = 1; i <= items; ++i) {
    std::int32_t position = 0;
    expect(error_of([&] { position = zubrik::textio::round_half_away_32(7.0L * i + 12); },
                    record) == 0 &&
               position == 7 * i + 12,
           "an area field position that differs from 7i + 12", record);
    const std::string_view field =
        checked_substring(record, position, zubrik::conversion::kAreaFieldLength);
    if (const std::optional<Number> n = check_number(field)) {
      // The area value: half-even rounding to 32 bits, or error 6 beyond them.
      std::int32_t area = 0;
      const int error = error_of([&] { area = zubrik::textio::round_half_even_32(*n); }, field);
      const std::optional<std::int64_t> expected = reference_half_even(n->value, 32);
      expect(expected ? error == 0 && area == *expected : error == 6,
             "an area value that differs from the rule", field);
    }
  }
}

void check_cell_codes(std::string_view record, int items) {
  std::int16_t start = 0;
  expect(error_of(
             [&] {
               start = zubrik::textio::round_half_even_16(
                   Number{7.0 * items + 26, Precision::double_precision});
             },
             record) == 0 &&
             start == 7 * items + 26,
         "a cell block start that differs from 7N + 26", record);
  for (int j = 0; j <= 9; ++j) {
    for (int k = 0; k <= 9; ++k) {
      std::int32_t position = 0;
      expect(error_of([&] { position = zubrik::textio::round_half_away_32(10.0L * j + start + k); },
                      record) == 0 &&
                 position == 10 * j + start + k,
             "a cell position that differs from 10j + start + k", record);
      const std::string_view code = checked_substring(record, position, 1);
      const std::size_t at = static_cast<std::size_t>(position) - 1;
      expect(at < record.size() ? code.size() == 1 && code[0] == record[at] : code.empty(),
             "a cell code that is not the record's byte", record);
      expect(zubrik::conversion::cell_is_written(code) == !(code.size() == 1 && code[0] == 'F'),
             "a cell test that differs from the rule", code);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int items = 1 + data[0] % 40;
  const std::string_view record(reinterpret_cast<const char*>(data) + 1, size - 1);

  check_mesh_code(record);
  check_area_values(record, items);
  check_cell_codes(record, items);

  // Every 7-byte field of the record wherever it starts, and the record as one text.
  for (std::int32_t p = 1; static_cast<std::size_t>(p) <= record.size(); ++p) {
    check_number(checked_substring(record, p, zubrik::conversion::kAreaFieldLength), false);
  }
  check_number(record);

  // A substring and a left part with any position, length and count, error 5 included.
  const auto small = [&](std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::int8_t>(data[at % size]));
  };
  checked_substring(record, small(size / 2), small(size - 1));
  const std::int32_t count = small(size / 3);
  std::string_view left;
  const int error = error_of([&] { left = zubrik::conversion::left_part(record, count); }, record);
  if (count < 0) {
    expect(error == 5, "no error 5 from a negative left part count", record);
  } else {
    expect(error == 0 && left == record.substr(0, static_cast<std::size_t>(count)),
           "a left part that differs from the rule", record);
  }
  return 0;
}
