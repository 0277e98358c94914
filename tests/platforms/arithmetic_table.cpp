// Prints the values the conversion's arithmetic and number texts give, one per line, so
// that two builds (the x87 one and one on another processor) can be compared byte for
// byte.
//     arithmetic_table coordinates        every mesh corner and cell edge the digit
//                                         values of a mesh code can give
//     arithmetic_table numbers SEED COUNT field texts drawn from SEED, read as numbers,
//                                         and integers and their number texts
// A coordinate depends on the latitude digits or the longitude digits alone, so the
// table enumerates each axis: every value a two-byte code can read as (a non-digit byte
// reads as nothing), times every one-byte second- and third-level digit. Exits 1 when the
// record's fast path gives another value than the checked steps.
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "conversion/mesh_corner.h"
#include "conversion/mesh_geometry.h"
#include "conversion/record_geometry.h"
#include "core/run_error.h"
#include "textio/number_reading.h"
#include "textio/number_text.h"

namespace {

using namespace zubrik;
using conversion::StepConstants;
using textio::Number;

int mismatches = 0;

std::uint64_t bits_of(double value) { return std::bit_cast<std::uint64_t>(value); }

void print_coordinate(const char* what, double value) {
  char field[textio::kNumberTextCapacity];
  const std::size_t length = textio::picture_field(value, textio::kCoordinatePicture, field);
  char reference[textio::kNumberTextCapacity];
  const std::size_t reference_length =
      textio::reference_picture_field(value, textio::kCoordinatePicture, reference);
  std::printf("%s %016" PRIx64 " %.*s|%.*s\n", what, bits_of(value), static_cast<int>(length),
              field, static_cast<int>(reference_length), reference);
}

void expect_same(const char* what, double checked, double fast) {
  if (bits_of(checked) == bits_of(fast)) return;
  std::printf("MISMATCH %s checked %016" PRIx64 " fast %016" PRIx64 "\n", what, bits_of(checked),
              bits_of(fast));
  ++mismatches;
}

// Every value a field of `width` bytes reads as: the digit strings, with a sign or a point.
std::vector<std::string> field_values(int width) {
  std::vector<std::string> texts{""};
  for (int v = 0; v <= (width == 2 ? 99 : 9); ++v) texts.push_back(std::to_string(v));
  if (width == 2) {
    for (int v = 1; v <= 9; ++v) {
      texts.push_back("-" + std::to_string(v));
      texts.push_back("." + std::to_string(v));
    }
  }
  return texts;
}

// One axis: the first-level part from a two-byte code, the second and third levels from
// one digit each; then the square's far edge and the ten cells' near and far edges.
void print_axis(const char* axis, bool latitude, const StepConstants& steps) {
  const double second_step = latitude ? steps.second_level_latitude : steps.second_level_longitude;
  const double third_step = latitude ? steps.third_level_latitude : steps.third_level_longitude;
  const double cell_step = latitude ? steps.cell_latitude : steps.cell_longitude;
  for (const std::string& code : field_values(2)) {
    const Number code_value = textio::text_to_number(code);
    const double first = latitude ? conversion::first_level_latitude(code_value)
                                  : conversion::first_level_longitude(code_value);
    for (const std::string& second : field_values(1)) {
      const double second_offset =
          conversion::level_offset(textio::text_to_number(second), second_step);
      for (const std::string& third : field_values(1)) {
        const double third_offset =
            conversion::level_offset(textio::text_to_number(third), third_step);
        const double corner = conversion::corner_coordinate(first, second_offset, third_offset);
        std::printf("%s [%s|%s|%s]\n", axis, code.c_str(), second.c_str(), third.c_str());
        print_coordinate("corner", corner);
        const conversion::Point far = conversion::square_vertex(
            corner, corner, third_step, third_step, conversion::Vertex::north_east);
        print_coordinate("far", latitude ? far.latitude : far.longitude);
        std::array<double, conversion::kCellsPerSide> near_edges{};
        for (std::int16_t i = 0; i < conversion::kCellsPerSide; ++i) {
          const double near = conversion::cell_edge(cell_step, i, corner);
          near_edges[i] = near;
          const conversion::Point cell_far = conversion::square_vertex(
              near, near, cell_step, cell_step, conversion::Vertex::north_east);
          print_coordinate("cell", near);
          print_coordinate("cell-far", latitude ? cell_far.latitude : cell_far.longitude);
        }
        // The record's fast path, where the code is all digits, must give the same values.
        if (code.size() == 2 && second.size() == 1 && third.size() == 1 && code[0] != '-' &&
            code[0] != '.') {
          const std::string digits = latitude ? code + "00" + second + "0" + third + "0"
                                              : "00" + code + "0" + second + "0" + third;
          conversion::MeshCorner fast_corner;
          conversion::RecordGeometry geometry;
          if (!conversion::compute_mesh_corner(digits, steps, fast_corner) ||
              !conversion::compute_record_geometry(fast_corner.longitude, fast_corner.latitude,
                                                   steps, geometry)) {
            std::printf("MISMATCH %s: the fast path declined\n", digits.c_str());
            ++mismatches;
            continue;
          }
          expect_same("corner", corner, latitude ? fast_corner.latitude : fast_corner.longitude);
          expect_same("far", latitude ? far.latitude : far.longitude,
                      latitude ? geometry.square_north : geometry.square_east);
          for (int i = 0; i < conversion::kCellsPerSide; ++i) {
            expect_same("cell", near_edges[i],
                        latitude ? geometry.row_south[i] : geometry.column_west[i]);
          }
        }
      }
    }
  }
}

void print_coordinates() {
  const StepConstants steps = conversion::step_constants();
  for (const double step :
       {steps.second_level_latitude, steps.second_level_longitude, steps.third_level_latitude,
        steps.third_level_longitude, steps.cell_latitude, steps.cell_longitude}) {
    std::printf("step %016" PRIx64 "\n", bits_of(step));
  }
  print_axis("latitude", true, steps);
  print_axis("longitude", false, steps);
}

// Field texts of 1 to 12 bytes from the bytes that matter to the number reading.
void print_numbers(std::uint64_t seed, long count) {
  static constexpr char kBytes[] = "0123456789000000+-..EeDd &HhOo!#%&9 ";
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> length_of(1, 12);
  std::uniform_int_distribution<int> byte_of(0, sizeof kBytes - 2);
  for (long n = 0; n < count; ++n) {
    std::string text(static_cast<std::size_t>(length_of(random)), ' ');
    for (char& c : text) c = kBytes[byte_of(random)];
    const textio::DecimalForm form = textio::read_decimal_form(text);
    int binary_exponent = 0;
    const long double fraction = std::frexp(std::fabs(form.value), &binary_exponent);
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    std::printf("[%s] form %zu %d %d %d %c%016" PRIx64 "p%d", text.c_str(), form.length,
                form.has_digit, form.exponent_in_range, form.significant_digits,
                std::signbit(form.value) ? '-' : '+', significand, binary_exponent);
    try {
      const Number number = textio::text_to_number(text);
      char free_form[textio::kNumberTextCapacity];
      const std::size_t length = textio::free_form_text(number.value, free_form);
      std::printf(" number %016" PRIx64 " %d %.*s", bits_of(number.value),
                  static_cast<int>(number.precision), static_cast<int>(length), free_form);
      std::printf(" half-away %" PRId32 "\n",
                  textio::round_half_away_32(static_cast<long double>(number.value)));
    } catch (const core::RunError& error) {
      std::printf(" error %u %u\n", static_cast<unsigned>(error.number),
                  static_cast<unsigned>(error.detail));
    }
  }
  // Doubles of every magnitude through the decimal digit rule, free-form and pictured.
  std::uniform_int_distribution<std::uint64_t> bits_of_double(0, 0x7fefffffffffffff);
  for (long n = 0; n < count; ++n) {
    const double value = std::bit_cast<double>(bits_of_double(random));
    char free_form[textio::kNumberTextCapacity];
    const std::size_t length = textio::free_form_text(value, free_form);
    std::printf("double %016" PRIx64 " %.*s|", bits_of(value), static_cast<int>(length), free_form);
    print_coordinate("pictured", value / 1e300 * (n % 2 ? 1e300 : 1e-7));
  }
  // The integer items: every text of a 32-bit value is formed from the value alone.
  std::uniform_int_distribution<std::int32_t> integer_of(INT32_MIN, INT32_MAX);
  for (long n = 0; n < count; ++n) {
    const std::int32_t value = integer_of(random);
    char integer[textio::kNumberTextCapacity];
    char free_form[textio::kNumberTextCapacity];
    const std::size_t integer_length = textio::integer_text(value, integer);
    const std::size_t free_length = textio::free_form_text(value, free_form);
    std::printf("integer %" PRId32 " %.*s|%.*s\n", value, static_cast<int>(integer_length), integer,
                static_cast<int>(free_length), free_form);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "coordinates" && argc == 2) {
    print_coordinates();
  } else if (mode == "numbers" && argc == 4) {
    print_numbers(std::strtoull(argv[2], nullptr, 10), std::strtol(argv[3], nullptr, 10));
  } else {
    std::fprintf(stderr, "usage: arithmetic_table coordinates | numbers SEED COUNT\n");
    return 2;
  }
  if (mismatches != 0) std::fprintf(stderr, "%d values of the fast path differ\n", mismatches);
  return mismatches == 0 ? 0 : 1;
}
