#include "textio/field_cache.h"

namespace zubrik::textio {

std::size_t FieldCache::form(double value, Entry& entry, char* out) {
  const std::size_t length = picture_field(value, picture_, out);
  out[length] = '\r';  // a field text is at most 32 bytes, well within kNumberTextCapacity
  out[length + 1] = '\n';
  if (length + 2 <= kLongestKept) {
    entry.bits = std::bit_cast<std::uint64_t>(value);
    entry.length = static_cast<std::uint8_t>(length);
    std::memcpy(entry.text, out, sizeof entry.text);  // `out` has room for more
  }
  return length;
}

}  // namespace zubrik::textio
