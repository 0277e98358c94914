// The numbers of the run-time errors the program raises itself, by what they mean. A
// refused file-system request takes its number from the error translation table instead
// (textio/error_translation.h): 63 for a missing file, 64 for an existing output, ...
#pragma once

#include <cstdint>

namespace zubrik::core::errors {

// A position, length, count or character code out of range, an invalid floating-point
// operation, a bad drive designation.
inline constexpr std::uint16_t kInvalidArgument = 5;
// A number too large for its type, an integer conversion or a loop counter out of range.
inline constexpr std::uint16_t kOverflow = 6;
inline constexpr std::uint16_t kNoMemory = 7;
inline constexpr std::uint16_t kDivisionByZero = 11;
// An input line of 32768 bytes or more.
inline constexpr std::uint16_t kTextTooLong = 15;
// A channel number outside 1 to 255.
inline constexpr std::uint16_t kBadChannelNumber = 50;
// Reading an output channel, writing an input channel.
inline constexpr std::uint16_t kWrongChannelMode = 51;
inline constexpr std::uint16_t kChannelAlreadyOpen = 52;
inline constexpr std::uint16_t kNoLineLeft = 54;
// Empty, longer than 260 bytes, a device name, "?" or "*".
inline constexpr std::uint16_t kBadFileName = 55;
inline constexpr std::uint16_t kChannelNotOpen = 57;
// No free entry in the table of open files.
inline constexpr std::uint16_t kTooManyOpenFiles = 66;
// No memory to form the text of a string print item.
inline constexpr std::uint16_t kNoMemoryForText = 89;
// Ctrl+X during a line entry: it makes the break report, not an error report.
inline constexpr std::uint16_t kBreakInEntry = 98;

}  // namespace zubrik::core::errors
