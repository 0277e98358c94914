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
  OutputStatement(ChannelTable& channels, int channel);

  void string_item(std::string_view bytes, Separator separator);
  void integer_item(std::int32_t value, Separator separator);

 protected:
  // What the bytes of an item can hold: any byte, or only the bytes of a number text
  // (digits, blanks, sign, point, "%"), which advance the print column one each.
  enum class Text : std::uint8_t { any_bytes, number };

  void hand_over(char* text, std::size_t length, Separator separator, Text kind);

  ChannelTable& channels_;
  OpenFile& entry_;
};

class PicturedStatement : public OutputStatement {
 public:
  // Names the channel and keeps a copy of the picture for the statement.
  PicturedStatement(ChannelTable& channels, int channel, std::string_view picture);
  // The same, with the field texts taken from (and kept in) a cache of the picture's.
  PicturedStatement(ChannelTable& channels, int channel, FieldCache& fields)
      : OutputStatement(channels, channel), picture_(fields.picture()), fields_(&fields) {}

  void pictured_item(double value, Separator separator);

 private:
  NumericPicture picture_;
  FieldCache* fields_ = nullptr;
};

}  // namespace zubrik::textio
