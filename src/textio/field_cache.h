// Field texts of a numeric picture for recently written values. The cell rings of one
// mesh record use only about forty distinct coordinates (the south and north edges of
// its ten rows, the west and east edges of its ten columns), yet every one of them is
// written a dozen times or more; with the cache its field text is formed once and then
// copied. A value's field text depends on the value alone, so the cache never changes
// a byte of what is written.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/number_text.h"

namespace zubrik::textio {

class FieldCache {
 public:
  explicit FieldCache(const NumericPicture& picture) : picture_(picture) {}

  const NumericPicture& picture() const { return picture_; }

  // Writes the field text of `value` through the picture into `out` (room for
  // kNumberTextCapacity bytes), followed by CR LF, and returns the text's length, as
  // picture_field does. Bytes of `out` behind the CR LF may be overwritten. The value met
  // again is the common case, handled here in line.
  //
  // The CR LF is kept with the text, so that an item at a line end is in place with the
  // same two stores as one in the line: a writer that copies the item then reads it back
  // from those stores alone, not from a third overlapping them.
  std::size_t field(double value, char* out) {
    const auto bits = std::bit_cast<std::uint64_t>(value);  // -0 and 0 are kept apart
    Entry& entry = entry_of(bits);
    if (entry.length != 0 && entry.bits == bits) {
      // Whole entries are copied, whatever the text's length: a copy of a fixed size is
      // a few moves, one of a varying size a call or a string instruction.
      std::memcpy(out, entry.text, sizeof entry.text);
      return entry.length;
    }
    return form(value, entry, out);
  }

 private:
  // Texts up to this long with their CR LF are kept (the coordinate picture's are 13
  // bytes); longer ones, such as overflow texts, are formed every time.
  static constexpr std::size_t kLongestKept = 23;
  static constexpr int kSlotBits = 7;  // 128 entries of 32 bytes

  struct Entry {
    std::uint64_t bits = 0;   // the value's bits
    std::uint8_t length = 0;  // 0: the entry is empty
    char text[kLongestKept];
  };

  // Fibonacci hashing: the top bits of the product spread neighbouring values.
  Entry& entry_of(std::uint64_t bits) {
    return entries_[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
  }

  // Forms the text of a value not kept, and keeps it in `entry` when it is short enough.
  std::size_t form(double value, Entry& entry, char* out);

  NumericPicture picture_;
  std::array<Entry, std::size_t{1} << kSlotBits> entries_{};
};

}  // namespace zubrik::textio
