#include "textio/error_translation.h"

#include <array>

namespace zubrik::textio {
namespace {

struct Translation {
  std::uint32_t system_code;
  std::uint16_t error_number;
};

constexpr std::array<Translation, 38> kTranslations{{
    {1, 5},      // invalid function
    {2, 63},     // file not found
    {3, 63},     // path not found
    {4, 66},     // too many open files
    {5, 75},     // access denied
    {8, 7},      // not enough memory
    {11, 71},    // bad format
    {12, 75},    // invalid access
    {14, 7},     // out of memory
    {15, 72},    // invalid drive
    {16, 72},    // the current directory cannot be removed
    {17, 72},    // not the same device
    {18, 67},    // no more files
    {19, 73},    // write-protected medium
    {20, 60},    // bad unit
    {21, 72},    // device not ready
    {26, 71},    // not a readable disk
    {27, 71},    // sector not found
    {28, 60},    // out of paper
    {29, 67},    // write fault
    {30, 54},    // read fault
    {32, 75},    // sharing violation
    {33, 75},    // lock violation
    {34, 60},    // wrong disk
    {39, 67},    // disk full
    {50, 28},    // request not supported
    {65, 55},    // network access denied
    {80, 64},    // file exists
    {87, 5},     // invalid parameter
    {108, 59},   // drive locked
    {110, 63},   // open failed
    {111, 61},   // file name too long for the buffer
    {112, 67},   // disk full (no space left)
    {113, 66},   // no more search handles
    {123, 55},   // invalid file name syntax
    {183, 64},   // already exists
    {267, 55},   // not a valid directory name
    {1155, 55},  // no association for the file
}};

constexpr std::uint16_t kUnlistedCode = 27;

}  // namespace

std::uint16_t translate_system_error(std::uint32_t system_code) {
  for (const Translation& row : kTranslations) {
    if (row.system_code == system_code) return row.error_number;
  }
  return kUnlistedCode;
}

}  // namespace zubrik::textio
