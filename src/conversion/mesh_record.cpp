/*
 * Cuts pieces out of a record by position and length, clipping at the record's end instead of
 * failing. The results are views into the given text and are valid only as long as its bytes are.
 */
#include "conversion/mesh_record.h"

#include <algorithm>

#include "core/error_numbers.h"
#include "core/run_error.h"

namespace zubrik::conversion {

namespace errors = core::errors;

std::string_view substring(std::string_view text, std::int32_t position, std::int32_t length) {
  // Both checks precede the casts, which would turn a negative number into a huge size.
  if (position < 1)
    core::raise_run_error(errors::kInvalidArgument, core::Detail::substring_position);
  if (length < 0) core::raise_run_error(errors::kInvalidArgument, core::Detail::substring_length);
  const auto start = static_cast<std::size_t>(position);
  if (start > text.size()) return {};
  // For a 10-byte text, position 8 and length 7 give min(7, 3) = 3 bytes, the last three.
  return text.substr(
      start - 1, std::min<std::size_t>(static_cast<std::size_t>(length), text.size() - start + 1));
}

std::string_view left_part(std::string_view text, std::int32_t count) {
  if (count < 0) core::raise_run_error(errors::kInvalidArgument, core::Detail::left_part_count);
  return text.substr(0, std::min<std::size_t>(static_cast<std::size_t>(count), text.size()));
}

}  // namespace zubrik::conversion
