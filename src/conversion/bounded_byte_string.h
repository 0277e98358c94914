// A byte string of at most `Capacity` bytes, held in place. The run's record keeps the
// mesh code and the cell code in these: both are cut from the current record, and a copy
// of its own stays what it was when the next line is read into the record's buffer, where
// a view into that buffer would change under it. Copying them costs no allocation.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zubrik::conversion {

template <std::size_t Capacity>
class BoundedByteString {
  static_assert(Capacity <= UINT8_MAX, "the length is kept in one byte");

 public:
  // Precondition: at most `Capacity` bytes (the cut that makes them says how many).
  BoundedByteString& operator=(std::string_view bytes) {
    assert(bytes.size() <= Capacity);
    length_ = static_cast<std::uint8_t>(std::min(bytes.size(), Capacity));
    std::copy_n(bytes.data(), length_, bytes_.data());
    return *this;
  }

  std::string_view view() const { return {bytes_.data(), length_}; }
  operator std::string_view() const { return view(); }

 private:
  std::array<char, Capacity> bytes_{};
  std::uint8_t length_ = 0;
};

}  // namespace zubrik::conversion
