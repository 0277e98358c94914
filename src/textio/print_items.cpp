#include "textio/print_items.h"

#include <cstring>
#include <new>

#include "core/error_numbers.h"
#include "core/run_error.h"

namespace zubrik::textio {

namespace errors = core::errors;

namespace {

constexpr char kTab = 0x09;
constexpr char kCR = 0x0D;
constexpr char kLF = 0x0A;
constexpr std::size_t kSeparatorRoom = 2;  // CR LF

// A TAB moves to the next multiple of 8, a CR back to 0; an LF does not move.
std::uint16_t advance_print_column(std::uint16_t column, std::string_view bytes) {
  for (const char byte : bytes) {
    switch (byte) {
      case kTab: column = static_cast<std::uint16_t>((column / 8 + 1) * 8); break;
      case kCR: column = 0; break;
      case kLF: break;
      default: ++column; break;
    }
  }
  return column;
}

}  // namespace

OutputStatement::OutputStatement(ChannelTable& channels, int channel)
    : channels_(channels), entry_(channels.output_channel(channel)) {}

// `text` has room for the two separator bytes behind `length`.
void OutputStatement::hand_over(char* text, std::size_t length, Separator separator, Text kind) {
  if (separator == Separator::end_of_line) {
    text[length++] = kCR;
    text[length++] = kLF;
  }
  const std::string_view bytes(text, length);
  channels_.write(entry_, bytes);
  if (separator == Separator::end_of_line) {
    entry_.print_column = 0;
  } else if (kind == Text::number) {
    entry_.print_column = static_cast<std::uint16_t>(entry_.print_column + length);
  } else {
    entry_.print_column = advance_print_column(entry_.print_column, bytes);
  }
}

void OutputStatement::string_item(std::string_view bytes, Separator separator) {
  char small[64];
  if (bytes.size() + kSeparatorRoom <= sizeof small) {
    if (!bytes.empty()) std::memcpy(small, bytes.data(), bytes.size());  // an empty view may be null
    hand_over(small, bytes.size(), separator, Text::any_bytes);
    return;
  }
  std::string text;
  try {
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

void PicturedStatement::pictured_item(double value, Separator separator) {
  char text[kNumberTextCapacity + kSeparatorRoom];
  const std::size_t length =
      fields_ != nullptr ? fields_->field(value, text) : picture_field(value, picture_, text);
  hand_over(text, length, separator, Text::number);
}

}  // namespace zubrik::textio
