// The four outputs of a FILE.txt: FILE.mif and FILE.mid (the area layer), FILE_2.mif and
// FILE_2.mid (the cell layer), beside the input, in the order the run creates them
// (steps 19, 34, 36, 47).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zubrik::command_line {

inline constexpr std::array<std::string_view, 4> kOutputEndings{".mif", ".mid", "_2.mif", "_2.mid"};

// `base`: FILE, its folder part kept.
inline std::vector<std::string> output_names(std::string_view base) {
  std::vector<std::string> names;
  for (const std::string_view ending : kOutputEndings) names.push_back(std::string(base) += ending);
  return names;
}

}  // namespace zubrik::command_line
