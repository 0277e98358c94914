// The record's key and code bytes (CP932) as UTF-8, for GIS formats, whose texts are
// UTF-8. The fields hold ASCII digits and letters; a half-width katakana byte becomes its
// character, and a byte that is no character on its own (a lead byte of a double-byte
// character cut out of its pair) becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace zubrik::gis_formats {

// Appends `bytes` to `text` as UTF-8.
void append_as_utf8(std::string_view bytes, std::string& text);

}  // namespace zubrik::gis_formats
