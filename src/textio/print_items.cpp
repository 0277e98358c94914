/*
 * Forms the bytes of a print item in a local buffer and passes them to hand_over, which appends
 * the separator, writes to the channel and moves the print column. Strings may hold control bytes,
 * so their column is counted byte by byte, while number texts advance it by their length.
 */
#include "textio/print_items.h"

#include <cstring>
#include <new>

#include "core/error_numbers.h"
#include "core/run_error.h"

namespace zubrik::textio {

namespace errors = core::errors;

namespace {

constexpr char kTab = 0x09;

}  // namespace

// A TAB moves to the next multiple of 8, a CR back to 0; an LF does not move.
std::uint16_t OutputStatement::advance_print_column(std::uint16_t column, std::string_view bytes) {
  for (const char byte : bytes) {
    switch (byte) {
      // A column already on a tab stop moves a full 8 further: 3 -> 8, but 8 -> 16.
      case kTab: column = static_cast<std::uint16_t>((column / 8 + 1) * 8); break;
      case kCR: column = 0; break;
      case kLF: break;
      default: ++column; break;
    }
  }
  return column;
}

void OutputStatement::string_item(std::string_view bytes, Separator separator) {
  char small[64];
  // Up to 62 bytes stay on the stack, since hand_over writes CR LF into the buffer behind the
  // text.
  if (bytes.size() + kSeparatorRoom <= sizeof small) {
    if (!bytes.empty())
      std::memcpy(small, bytes.data(), bytes.size());  // an empty view may be null
    hand_over(small, bytes.size(), separator, Text::any_bytes);
    return;
  }
  std::string text;
  try {
    // Reserving the final size here keeps the allocation inside the try; assign and resize below
    // then reuse that storage.
    text.reserve(bytes.size() + kSeparatorRoom);
  } catch (const std::bad_alloc&) {
    core::raise_run_error(errors::kNoMemoryForText, core::Detail::string_item_no_memory);
  }
  text.assign(bytes);
  text.resize(bytes.size() + kSeparatorRoom);
  hand_over(text.data(), bytes.size(), separator, Text::any_bytes);
}

void OutputStatement::integer_item(std::int32_t value, Separator separator) {
  char text[kNumberTextCapacity];
  hand_over(text, integer_text(value, text), separator, Text::number);
}

PicturedStatement::PicturedStatement(ChannelTable& channels, int channel, std::string_view picture)
    : OutputStatement(channels, channel) {
  const std::optional<NumericPicture> parsed = parse_numeric_picture(picture);
  // The conversion writes through "####.########" only; other pictures are not offered.
  if (!parsed) core::raise_run_error(errors::kInvalidArgument, core::Detail::picture_unsupported);
  picture_ = *parsed;
}

std::size_t PicturedStatement::field(double value, char* out) const {
  return picture_field(value, picture_, out);
}

}  // namespace zubrik::textio
