// Field texts of a numeric picture for recently written values. The cell rings of one
// mesh record use only about forty distinct coordinates (the south and north edges of
// its ten rows, the west and east edges of its ten columns), yet every one of them is
// written a dozen times or more; with the cache its field text is formed once and then
// copied. A value's field text depends on the value alone, so the cache never changes
// a byte of what is written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "textio/number_text.h"

namespace zubrik::textio {

class FieldCache {
 public:
  explicit FieldCache(const NumericPicture& picture) : picture_(picture) {}

  const NumericPicture& picture() const { return picture_; }

  // Writes the field text of `value` through the picture into `out` (room for
  // kNumberTextCapacity bytes) and returns its length, as picture_field does. Bytes of
  // `out` behind the text may be overwritten.
  std::size_t field(double value, char* out);

 private:
  // Texts up to this long are kept (the coordinate picture's are 13 bytes); longer
  // ones, such as overflow texts, are formed every time.
  static constexpr std::size_t kLongestKept = 23;
  static constexpr int kSlotBits = 7;  // 128 entries of 32 bytes

  struct Entry {
    std::uint64_t bits = 0;   // the value's bits
    std::uint8_t length = 0;  // 0: the entry is empty
    char text[kLongestKept];
  };

  NumericPicture picture_;
  std::array<Entry, std::size_t{1} << kSlotBits> entries_{};
};

}  // namespace zubrik::textio
