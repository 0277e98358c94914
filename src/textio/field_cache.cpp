#include "textio/field_cache.h"

namespace zubrik::textio {

std::size_t FieldCache::form(double value, Entry& entry, char* out) {
  const std::size_t length = picture_field(value, picture_, out);
  if (length <= kLongestKept) {
    entry.bits = std::bit_cast<std::uint64_t>(value);
    entry.length = static_cast<std::uint8_t>(length);
    std::memcpy(entry.text, out, sizeof entry.text);  // `out` has room for more
  }
  return length;
}

}  // namespace zubrik::textio
