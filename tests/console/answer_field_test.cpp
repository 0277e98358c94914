// Answer fields: what an answer line gives for a text and for an integer question.
#include "console/answer_field.h"

#include <gtest/gtest.h>

#include "core/run_error.h"

namespace zubrik::console {
namespace {

using core::RunError;

struct TextCase {
  const char* line;
  const char* answer;  // nullptr: rejected
};

TEST(TextAnswer, BlanksQuotesAndSeparators) {
  const TextCase cases[] = {
      {"  L03_62M_47  ", "L03_62M_47"},
      {"\"  x \"", "  x "},
      {"C:\\data\\L03_62M_47", nullptr},  // the colon ends the field and a second one follows
      {"\"C:\\data\\L03_62M_47\"", "C:\\data\\L03_62M_47"},
      {"a,b", nullptr},
      {"\"a,b\"", "a,b"},
      {"\"abc\"   ", "abc"},
      {"\"abc\"x", nullptr},
      {"\"abc\" ,x", nullptr},
      {"\"abc  ", "abc"},  // no closing quote: to the end, trailing blanks removed
      {"", ""},
      {"   ", ""},
      {"a\"b", "a\"b"},  // a quote inside an unquoted field is an ordinary byte
      {"\x83t\x83@\x83"
       "C\x83\x8B",
       "\x83t\x83@\x83"
       "C\x83\x8B"},  // CP932 passes unchanged
      {"Abc", "Abc"},
  };
  for (const TextCase& c : cases) {
    const std::optional<std::string> answer = read_text_answer(c.line);
    if (c.answer == nullptr) {
      EXPECT_FALSE(answer) << "[" << c.line << "] gave [" << answer.value_or("") << "]";
    } else {
      ASSERT_TRUE(answer) << "[" << c.line << "]";
      EXPECT_EQ(*answer, c.answer) << "[" << c.line << "]";
    }
  }
}

struct IntegerCase {
  const char* line;
  std::optional<std::int16_t> answer;
};

TEST(IntegerAnswer, DecimalAndRadixForms) {
  const IntegerCase cases[] = {
      {"12", 12},
      {" -5 ", -5},
      {"1.5", 2},
      {"2.5", 2},
      {"12abc", 12},
      {"1E3", 1000},
      {".", 0},
      {"-.", 0},
      {"32767", 32767},
      {"-32768.5", -32768},
      {"&H7FFF", 32767},
      {"&O17", 15},
      {"&17", 7},
      {"&H", 0},
      {"&hff", 255},
      {"&", 0},
      {"12!", 12},
      {"1D2", 100},
      {"+7", 7},
      {"12\"", 12},
      {"abc", std::nullopt},
      {"-", std::nullopt},
      {"1 2", std::nullopt},
      {"- 5", std::nullopt},
      {"\"12\"", std::nullopt},
      {"32767.5", std::nullopt},
      {"40000", std::nullopt},
      {"12,3", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {",5", std::nullopt},
      {":", std::nullopt},
      {"1E9999", std::nullopt},
      {"1E40", std::nullopt},
      {"-32769", std::nullopt},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(read_integer_answer(c.line), c.answer) << "[" << c.line << "]";
  }
}

TEST(IntegerAnswer, RadixAbove32767StopsTheRunWithError6) {
  for (const char* line : {"&H8000", "&HFFFF", "&O100000", "&H8000,1"}) {
    try {
      read_integer_answer(line);
      ADD_FAILURE() << "[" << line << "] was taken";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number, 6) << "[" << line << "]";
    }
  }
  // Rejected before anything is converted: no error.
  EXPECT_EQ(read_integer_answer("&H8000 1"), std::nullopt);
}

}  // namespace
}  // namespace zubrik::console
