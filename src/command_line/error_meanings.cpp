/*
 * Supplies fixed English texts for run-time error numbers, searched one by one. The table is built
 * at compile time and the result is a view of a string literal, so callers may keep it without
 * owning a copy.
 */
#include "command_line/error_meanings.h"

#include <array>

namespace zubrik::command_line {
namespace {

// The array's size is written out, so it must grow with each new entry. A size larger than the
// list would leave entries with number 0 and empty text, and a lookup of 0 would then return that
// empty text.
struct Meaning {
  std::uint16_t error_number;
  std::string_view text;
};

// The numbers of the message library, in its order.
constexpr std::array<Meaning, 26> kMeanings{{
    {5, "invalid argument (a position, length, count or drive out of range)"},
    {6, "overflow (a number too large for its type)"},
    {7, "not enough memory"},
    {11, "division by zero"},
    {15, "text too long (an input line of 32768 bytes or more)"},
    {27, "the file system refused the request"},
    {28, "the request is not supported"},
    {50, "bad channel number"},
    {51, "wrong channel mode"},
    {52, "channel already open"},
    {54, "read past the end of the file (the input file is empty)"},
    {55, "bad file name"},
    {57, "channel not open"},
    {59, "the drive is locked"},
    {60, "device unavailable"},
    {61, "file name too long"},
    {63, "file not found"},
    {64, "the file already exists; outputs are never overwritten (see --replace)"},
    {66, "too many open files"},
    {67, "the disk is full"},
    {71, "the disk cannot be read"},
    {72, "disk or drive error"},
    {73, "the disk is write-protected"},
    {75, "access denied"},
    {89, "no room for a text"},
    {98, "interrupted by Ctrl+X"},
}};

}  // namespace

std::string_view built_in_meaning(std::uint16_t error_number) {
  // The first match wins, so a second entry with the same number would never be reached. The
  // search does not depend on the table's order.
  for (const Meaning& meaning : kMeanings) {
    if (meaning.error_number == error_number) return meaning.text;
  }
  return "run-time error";
}

}  // namespace zubrik::command_line
