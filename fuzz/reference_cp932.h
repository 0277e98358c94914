// A character's CP932 bytes straight from iconv, as the fuzz targets' reference for what
// the program's own decoders must give; nothing when the character has no CP932 form.
#pragma once

#include <iconv.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace zubrik::fuzz {

inline std::optional<std::string> reference_cp932(std::string_view utf8_character) {
  static const iconv_t to_cp932 = iconv_open("CP932", "UTF-8");
  if (to_cp932 == reinterpret_cast<iconv_t>(-1)) std::abort();
  iconv(to_cp932, nullptr, nullptr, nullptr, nullptr);
  char out[16];
  char* in = const_cast<char*>(utf8_character.data());
  std::size_t in_left = utf8_character.size();
  char* target = out;
  std::size_t out_left = sizeof out;
  if (iconv(to_cp932, &in, &in_left, &target, &out_left) == static_cast<std::size_t>(-1) ||
      target == out) {
    return std::nullopt;
  }
  return std::string(out, target);
}

}  // namespace zubrik::fuzz
