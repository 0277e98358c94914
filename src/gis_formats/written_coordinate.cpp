#include "gis_formats/written_coordinate.h"

#include <charconv>

#include "textio/number_text.h"

namespace zubrik::gis_formats {

WrittenCoordinates::WrittenCoordinates() : fields_(textio::kCoordinatePicture) {}

double WrittenCoordinates::operator()(double value) {
  char text[textio::kNumberTextCapacity];
  const std::size_t length = fields_.field(value, text);
  // " 139.12500000": blanks in front; "%12345.67890000" for a value wider than the
  // picture, its digits after the sign of the overflow.
  const char* first = text;
  const char* const end = text + length;
  while (first != end && (*first == ' ' || *first == '%')) ++first;
  double written = 0;
  std::from_chars(first, end, written);
  return written;
}

}  // namespace zubrik::gis_formats
