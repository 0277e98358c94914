#include "gis_formats/single_byte_text.h"

namespace zubrik::gis_formats {
namespace {

constexpr unsigned char kFirstKatakana = 0xA1;  // U+FF61, the half-width ideographic full stop
constexpr unsigned char kLastKatakana = 0xDF;   // U+FF9F
constexpr char32_t kKatakanaBase = 0xFF61;
constexpr char32_t kReplacement = 0xFFFD;

// A character of the Basic Multilingual Plane above U+07FF: three bytes.
void append_three_bytes(char32_t code, std::string& text) {
  text += static_cast<char>(0xE0 | (code >> 12));
  text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  text += static_cast<char>(0x80 | (code & 0x3F));
}

}  // namespace

void append_as_utf8(std::string_view bytes, std::string& text) {
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x80) {
      text += byte;
    } else if (code >= kFirstKatakana && code <= kLastKatakana) {
      append_three_bytes(kKatakanaBase + (code - kFirstKatakana), text);
    } else {
      append_three_bytes(kReplacement, text);
    }
  }
}

}  // namespace zubrik::gis_formats
