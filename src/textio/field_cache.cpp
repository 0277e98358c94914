#include "textio/field_cache.h"

#include <bit>
#include <cstring>

namespace zubrik::textio {

std::size_t FieldCache::field(double value, char* out) {
  const auto bits = std::bit_cast<std::uint64_t>(value);  // -0 and 0 are kept apart
  // Fibonacci hashing: the top bits of the product spread neighbouring values.
  Entry& entry = entries_[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
  // Whole entries are copied, whatever the text's length: a copy of a fixed size is a
  // few moves, one of a varying size a call or a string instruction.
  if (entry.length != 0 && entry.bits == bits) {
    std::memcpy(out, entry.text, sizeof entry.text);
    return entry.length;
  }
  const std::size_t length = picture_field(value, picture_, out);
  if (length <= kLongestKept) {
    entry.bits = bits;
    entry.length = static_cast<std::uint8_t>(length);
    std::memcpy(entry.text, out, sizeof entry.text);  // `out` has room for more
  }
  return length;
}

}  // namespace zubrik::textio
