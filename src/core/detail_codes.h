// Detail codes of run-time errors: one per raising place. The high byte names the
// raising operation, the low byte the check within it. Only recorded, never shown.
#pragma once

#include <cstdint>

namespace zubrik::core {

enum class Detail : std::uint16_t {
  // substring and left part
  substring_position = 0x0101,
  substring_length = 0x0102,
  left_part_count = 0x0201,
  // text-to-number
  number_exponent_range = 0x0301,
  number_too_large_single = 0x0302,
  number_too_large_double = 0x0303,
  number_radix_too_large = 0x0304,
  // roundings to integers
  half_even_16 = 0x0401,
  half_even_32 = 0x0402,
  half_away_16 = 0x0501,
  half_away_32 = 0x0502,
  // the column name byte of the area header
  column_name_code = 0x0601,
  // counted loops
  loop_counter = 0x0701,
  // the arithmetic check after a floating-point operation
  arithmetic_invalid = 0x0801,
  arithmetic_division_by_zero = 0x0802,
  arithmetic_overflow = 0x0803,
  // opening a channel
  open_name_too_long = 0x1001,
  open_channel_number = 0x1002,
  open_already_open = 0x1003,
  open_empty_name = 0x1004,
  open_device_name = 0x1005,
  open_drive_designation = 0x1006,
  open_wildcard = 0x1007,
  open_no_free_entry = 0x1008,
  open_no_memory = 0x1009,
  open_refused = 0x100A,
  open_length_refused = 0x100B,
  // reading a line
  read_channel_number = 0x1101,
  read_not_open = 0x1102,
  read_no_memory = 0x1103,
  read_output_mode = 0x1104,
  read_no_line_left = 0x1105,
  read_line_too_long = 0x1106,
  read_refused = 0x1107,
  // the end-of-file test
  end_test_channel_number = 0x1201,
  end_test_not_open = 0x1202,
  end_test_output_mode = 0x1203,
  end_test_refused = 0x1204,
  // write requests
  write_input_mode = 0x1301,
  write_refused = 0x1302,
  buffered_write_refused = 0x1303,  // a full buffer of held-back items
  closing_write_refused = 0x1304,   // the held-back items written at the file's close
  // naming an output channel, forming print items
  name_channel_number = 0x1401,
  name_not_open = 0x1402,
  string_item_no_memory = 0x1501,
  picture_unsupported = 0x1503,
  // questions
  answer_radix_too_large = 0x2001,
  // Ctrl+X during a line entry
  entry_break = 0x2101,
};

}  // namespace zubrik::core
