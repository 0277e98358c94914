// The error translation table from Windows system error codes to run-time error numbers.
#include "textio/error_translation.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace zubrik::textio {
namespace {

struct Row {
  std::uint32_t system_code;
  std::uint16_t error;
};

// Every listed code, so that a mistyped row shows up.
TEST(ErrorTranslation, ListedCodes) {
  const Row rows[] = {
      {1, 5},    {2, 63},   {3, 63},   {4, 66},   {5, 75},   {8, 7},     {11, 71},  {12, 75},
      {14, 7},   {15, 72},  {16, 72},  {17, 72},  {18, 67},  {19, 73},   {20, 60},  {21, 72},
      {26, 71},  {27, 71},  {28, 60},  {29, 67},  {30, 54},  {32, 75},   {33, 75},  {34, 60},
      {39, 67},  {50, 28},  {65, 55},  {80, 64},  {87, 5},   {108, 59},  {110, 63}, {111, 61},
      {112, 67}, {113, 66}, {123, 55}, {183, 64}, {267, 55}, {1155, 55},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(translate_system_error(row.system_code), row.error) << row.system_code;
  }
}

TEST(ErrorTranslation, UnlistedCodesAre27) {
  const std::uint32_t unlisted[] = {0,  6,  7,   9,   13,  22,   31,   35,   38,      40,
                                    64, 81, 109, 114, 184, 1154, 1156, 1921, 0x10002, 0xFFFFFFFFu};
  for (const std::uint32_t code : unlisted) {
    EXPECT_EQ(translate_system_error(code), 27) << code;
  }
}

}  // namespace
}  // namespace zubrik::textio
