/*
 * Converts text between character sets through iconv: whole, with replacements for what has no
 * form, or byte by byte as input arrives. One descriptor serves all three ways, so it is put back
 * to its initial state before each conversion and a failed one leaves no shift state behind. The
 * name of the locale's character set is worked out separately, once.
 */
#include "host/posix/code_page.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include "core/cp932.h"

namespace zubrik::host::posix {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

// A pair iconv cannot open leaves kNoConverter here instead of failing the construction, so each
// use of the descriptor has to check for it first.
CodePageConverter::CodePageConverter(const char* to, const char* from)
    : descriptor_(iconv_open(to, from)), from_cp932_(std::strcmp(from, "CP932") == 0) {}

CodePageConverter::~CodePageConverter() {
  if (descriptor_ != kNoConverter) iconv_close(descriptor_);
}

std::optional<std::string> CodePageConverter::convert(std::string_view text) {
  if (descriptor_ == kNoConverter) return std::nullopt;
  iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
  // Four output bytes for each input byte plus 16, so 3 bytes get 28; running out of room would
  // count as a failure like any other.
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* target = out.data();
  std::size_t out_left = out.size();
  if (iconv(descriptor_, &in, &in_left, &target, &out_left) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  out.resize(out.size() - out_left);
  return out;
}

std::string CodePageConverter::convert_replacing(std::string_view text, char replacement) {
  std::string out;
  if (descriptor_ == kNoConverter) return std::string(text);
  iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  while (in_left > 0) {
    char buffer[256];
    char* target = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t result = iconv(descriptor_, &in, &in_left, &target, &out_left);
    out.append(buffer, sizeof buffer - out_left);
    // E2BIG only means the 256-byte buffer is full: what it held is already appended, and the loop
    // goes on where iconv stopped.
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A character that has no form (or is unfinished at the end): a double-byte CP932
      // character goes whole, as two replacements, so the text keeps its width.
      const bool double_byte =
          from_cp932_ && core::character_length(std::string_view(in, in_left), 0) == 2;
      const std::size_t skipped = double_byte ? 2 : 1;
      out.append(skipped, replacement);
      in += skipped;
      in_left -= skipped;
      iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::optional<std::string> CodePageConverter::feed(char byte, bool& invalid) {
  invalid = false;
  pending_.push_back(byte);
  if (descriptor_ == kNoConverter) {
    invalid = true;
    pending_.clear();
    return std::nullopt;
  }
  iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
  char out[16];
  char* in = pending_.data();
  std::size_t in_left = pending_.size();
  char* target = out;
  std::size_t out_left = sizeof out;
  if (iconv(descriptor_, &in, &in_left, &target, &out_left) == static_cast<std::size_t>(-1)) {
    // EINVAL means the bytes so far begin a character, so they stay and are converted again from
    // the first one when the next arrives; if eight still complete nothing, all are dropped as
    // invalid.
    if (errno == EINVAL && pending_.size() < 8) return std::nullopt;  // incomplete so far
    invalid = true;
    pending_.clear();
    return std::nullopt;
  }
  pending_.clear();
  return std::string(out, sizeof out - out_left);
}

const char* locale_character_set() {
  // Runs on the first call only. setlocale comes first because nl_langinfo describes the locale in
  // force; plain ASCII is widened to UTF-8, which contains it. Being static, the string keeps the
  // returned pointer valid.
  static const std::string character_set = [] {
    std::setlocale(LC_CTYPE, "");
    const char* name = nl_langinfo(CODESET);
    if (name == nullptr || *name == '\0' || std::strcmp(name, "ANSI_X3.4-1968") == 0 ||
        std::strcmp(name, "ASCII") == 0) {
      return std::string("UTF-8");
    }
    return std::string(name);
  }();
  return character_set.c_str();
}

}  // namespace zubrik::host::posix
