// Output statements on file channels: a channel is named, then print items follow, each
// a value and a separator. Every item is formed in place and handed to its channel as
// one write request, separator bytes included; nothing is held back.
//
//   string item     the bytes unchanged
//   integer item    " 123 ", "-5 " (16-bit and 32-bit values alike)
//   pictured item   the field text of the statement's numeric picture
//   separators      same line: nothing; end of line: CR LF
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/channel_table.h"
#include "textio/field_cache.h"
#include "textio/number_text.h"

namespace zubrik::textio {

enum class Separator : std::uint8_t { same_line, end_of_line };

class OutputStatement {
 public:
  // Names the channel: raises 50 or 57 before anything is written.
  OutputStatement(ChannelTable& channels, int channel)
      : channels_(channels), entry_(channels.output_channel(channel)) {}

  void string_item(std::string_view bytes, Separator separator);
  void integer_item(std::int32_t value, Separator separator);

  // A string item and its end-of-line separator given as one text that ends in CR LF
  // (a constant line such as "Region  1\r\n"): the same request as
  // string_item(text without its CR LF, end_of_line), handed over without a copy.
  void line_item(std::string_view line) {
    channels_.write(entry_, line);
    entry_.print_column = 0;
  }

 protected:
  // What the bytes of an item can hold: any byte, or only the bytes of a number text
  // (digits, blanks, sign, point, "%"), which advance the print column one each.
  enum class Text : std::uint8_t { any_bytes, number };

  // `text` has room for the two separator bytes behind `length`. In line: every print
  // item of the record loop passes here.
  void hand_over(char* text, std::size_t length, Separator separator, Text kind) {
    if (separator == Separator::end_of_line) {
      text[length++] = kCR;
      text[length++] = kLF;
    }
    channels_.write(entry_, std::string_view(text, length));
    if (separator == Separator::end_of_line) {
      entry_.print_column = 0;
    } else if (kind == Text::number) {
      entry_.print_column = static_cast<std::uint16_t>(entry_.print_column + length);
    } else {
      entry_.print_column = advance_print_column(entry_.print_column, {text, length});
    }
  }

  static constexpr char kCR = 0x0D;
  static constexpr char kLF = 0x0A;
  static constexpr std::size_t kSeparatorRoom = 2;  // CR LF

  ChannelTable& channels_;
  OpenFile& entry_;

 private:
  static std::uint16_t advance_print_column(std::uint16_t column, std::string_view bytes);
};

class PicturedStatement : public OutputStatement {
 public:
  // Names the channel and keeps a copy of the picture for the statement.
  PicturedStatement(ChannelTable& channels, int channel, std::string_view picture);
  // The same, with the field texts taken from (and kept in) a cache of the picture's.
  PicturedStatement(ChannelTable& channels, int channel, FieldCache& fields)
      : OutputStatement(channels, channel), picture_(fields.picture()), fields_(&fields) {}

  void pictured_item(double value, Separator separator) {
    char text[kNumberTextCapacity + kSeparatorRoom];
    if (fields_ == nullptr) {
      hand_over(text, field(value, text), separator, Text::number);
      return;
    }
    // The cache's text comes with its CR LF behind it.
    const std::size_t length = fields_->field(value, text);
    if (separator == Separator::end_of_line) {
      channels_.write(entry_, std::string_view(text, length + kSeparatorRoom));
      entry_.print_column = 0;
    } else {
      channels_.write(entry_, std::string_view(text, length));
      entry_.print_column = static_cast<std::uint16_t>(entry_.print_column + length);
    }
  }

 private:
  std::size_t field(double value, char* out) const;

  NumericPicture picture_;
  FieldCache* fields_ = nullptr;
};

}  // namespace zubrik::textio
