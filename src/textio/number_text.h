// Number texts of print items, built on the decimal digit rule:
//   integer text     " 123 ", "-5 ": sign position, digits, one blank
//   free-form text   " 139.125", "-.5": sign position, up to 15 significant digits
//   picture field    " 139.12500000" for "####.########"; "%" and the free-form text
//                    when the value does not fit. Computed on the fast path of
//                    fixed_point_field.h where that answers, by the digit rule otherwise;
//                    reference_picture_field is the digit rule alone
// Every function writes into `out` and returns the number of bytes written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zubrik::textio {

inline constexpr std::size_t kNumberTextCapacity = 64;

struct NumericPicture {
  int integer_positions = 0;  // "#" before the point
  int decimal_positions = 0;  // "#" after it
};

// A picture of one numeric field: digit positions "#", optionally a point and more "#".
std::optional<NumericPicture> parse_numeric_picture(std::string_view text);

// "####.########": the one picture the conversion writes through, its coordinates.
inline constexpr NumericPicture kCoordinatePicture{4, 8};

std::size_t integer_text(std::int32_t value, char* out);
std::size_t free_form_text(double value, char* out);
std::size_t picture_field(double value, const NumericPicture& picture, char* out);
std::size_t reference_picture_field(double value, const NumericPicture& picture, char* out);

}  // namespace zubrik::textio
