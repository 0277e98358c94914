#include "conversion/formed_record.h"

#include <new>

#include "conversion/mesh_record.h"

namespace zubrik::conversion {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The longest integer text of a plain field and the byte after it: a blank, 7 digits, a
// blank, and "," or the first byte of CR LF.
constexpr std::size_t kLongestItemPair = 1 + kAreaFieldLength + 1 + 1;

}  // namespace

bool plain_whole_number(std::string_view field, std::string_view& digits) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  if (i == field.size()) {
    digits = "0";
    return true;
  }
  const std::size_t first = i;
  while (i < field.size() && is_digit(field[i])) ++i;
  if (i == first) return false;                          // a sign, a point, a letter, ...
  if (i < field.size() && field[i] != ' ') return false;  // a point, an exponent, a type mark
  std::size_t significant = first;
  while (significant + 1 < i && field[significant] == '0') ++significant;
  digits = field.substr(significant, i - significant);
  return true;
}

AreaRow::AreaRow(std::int16_t item_count, const AreaRowSteps& steps, JoinKeys keys)
    : item_count_(static_cast<std::size_t>(item_count)),
      steps_(steps),
      keys_(keys),
      held_items_(item_count_ * 2 + (keys == JoinKeys::written ? 1 : 0)),
      bytes_(new (std::nothrow) char[kLongestAreaKeys + item_count_ * kLongestItemPair + 2]),
      items_(new (std::nothrow) textio::HeldItem[held_items_]) {}

bool AreaRow::form(std::string_view record) {
  length_ = 0;
  if (!bytes_ || !items_) return false;
  char* const out = bytes_.get();
  textio::HeldItem* const items = items_.get();
  std::size_t length = 0;
  textio::HeldItem* values = items;
  if (keys_ == JoinKeys::written) {
    *values++ = {0, steps_.value};
    length = form_area_keys(out, substring(record, kMeshCodePosition, kMeshCodeLength),
                            administrative_code(record));
  }
  for (std::size_t item = 0; item < item_count_; ++item) {
    // Field i starts at byte 7i + 12, counted from 1; a record may end before it.
    const auto start = static_cast<std::size_t>(area_field_position(static_cast<std::int32_t>(item + 1)) - 1);
    const std::string_view field =
        start < record.size() ? record.substr(start, kAreaFieldLength) : std::string_view();
    std::string_view digits;
    if (!plain_whole_number(field, digits)) return false;
    values[2 * item] = {static_cast<std::uint16_t>(length), steps_.value};
    out[length++] = ' ';
    std::memcpy(out + length, digits.data(), digits.size());
    length += digits.size();
    out[length++] = ' ';
    if (length >= textio::kOutputBufferSize) return false;  // never held whole
    const bool last = item + 1 == item_count_;
    values[2 * item + 1] = {static_cast<std::uint16_t>(length), last ? steps_.row_end : steps_.separator};
    if (last) {
      out[length++] = '\r';
      out[length++] = '\n';
    } else {
      out[length++] = ',';
    }
  }
  length_ = length;
  return length <= textio::kOutputBufferSize;
}

}  // namespace zubrik::conversion
