// The values a mesh code's part can have: the text-to-number values of every text of at
// most `length` bytes (a record that ends early gives shorter parts). Two-byte parts give
// -9 to 99, .1 to .9 and their other spellings; one-byte parts 0 to 9.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "textio/number_reading.h"

namespace zubrik::testing {

inline std::vector<double> part_values(int length) {
  std::set<double> values;
  std::vector<std::string> texts = {""};
  for (int b = 0; b < 256; ++b) texts.emplace_back(1, static_cast<char>(b));
  if (length == 2) {
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) {
        texts.push_back(std::string{static_cast<char>(a), static_cast<char>(b)});
      }
    }
  }
  for (const std::string& text : texts) values.insert(textio::text_to_number(text).value);
  return {values.begin(), values.end()};
}

}  // namespace zubrik::testing
