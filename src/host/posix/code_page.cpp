/*
 * Wraps iconv for whole texts, for texts with replacements and for single bytes as they arrive.
 * Each conversion first resets the descriptor with a call of null arguments, so no shift state
 * carries over from an earlier text, even a failed one. A converter for typed text holds a second
 * descriptor to UTF-32LE, through which the source text is noted in the typed spellings. The
 * locale's character set is worked out separately, on first request.
 */
#include "host/posix/code_page.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include "core/cp932.h"
#include "host/posix/typed_spellings.h"

namespace zubrik::host::posix {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

// iconv_open answers -1 for a pair it does not support. The constructor does not report it; each
// method answers in its own way: convert gives nothing, convert_replacing the text unchanged, feed
// invalid.
CodePageConverter::CodePageConverter(const char* to, const char* from, TextOrigin origin)
    : descriptor_(iconv_open(to, from)),
      from_cp932_(std::strcmp(from, "CP932") == 0),
      typed_to_unicode_(origin == TextOrigin::typed ? iconv_open("UTF-32LE", from) : kNoConverter) {
}

CodePageConverter::~CodePageConverter() {
  if (descriptor_ != kNoConverter) iconv_close(descriptor_);
  if (typed_to_unicode_ != kNoConverter) iconv_close(typed_to_unicode_);
}

// Every character of typed text that converts; the rest is refused by the window anyway.
void CodePageConverter::note_typed(std::string_view text) {
  if (typed_to_unicode_ == kNoConverter) return;
  iconv(typed_to_unicode_, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  while (in_left > 0) {
    // Room for 16 characters; longer text stops with E2BIG and the loop goes on, since iconv has
    // moved in and in_left past what it converted.
    char utf32[64];
    char* target = utf32;
    std::size_t out_left = sizeof utf32;
    const std::size_t result = iconv(typed_to_unicode_, &in, &in_left, &target, &out_left);
    for (const char* at = utf32; at + 4 <= target; at += 4) {
      typed_spellings().note(utf32le_character(at));
    }
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      if (errno == EINVAL) return;  // unfinished at the end
      ++in;                         // a byte that starts no character
      --in_left;
      iconv(typed_to_unicode_, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

std::optional<std::string> CodePageConverter::convert(std::string_view text) {
  if (descriptor_ == kNoConverter) return std::nullopt;
  iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* target = out.data();
  std::size_t out_left = out.size();
  // Unknown bytes, a character cut off at the end and a full buffer all count as failure; empty
  // text succeeds with an empty string.
  if (iconv(descriptor_, &in, &in_left, &target, &out_left) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  out.resize(out.size() - out_left);
  note_typed(text);
  return out;
}

std::string CodePageConverter::convert_replacing(std::string_view text, char replacement) {
  std::string out;
  if (descriptor_ == kNoConverter) return std::string(text);
  note_typed(text);
  iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  while (in_left > 0) {
    char buffer[256];
    char* target = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t result = iconv(descriptor_, &in, &in_left, &target, &out_left);
    out.append(buffer, sizeof buffer - out_left);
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
  // The bytes are tried again from the first each time: in UTF-8, E5 and E5 9C stop with EINVAL,
  // and E5 9C B0 comes out whole.
  iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
  char out[16];
  char* in = pending_.data();
  std::size_t in_left = pending_.size();
  char* target = out;
  std::size_t out_left = sizeof out;
  if (iconv(descriptor_, &in, &in_left, &target, &out_left) == static_cast<std::size_t>(-1)) {
    // Still incomplete at eight bytes counts as invalid, which bounds pending_.
    if (errno == EINVAL && pending_.size() < 8) return std::nullopt;  // incomplete so far
    invalid = true;
    pending_.clear();
    return std::nullopt;
  }
  note_typed(pending_);
  pending_.clear();
  return std::string(out, sizeof out - out_left);
}

const char* locale_character_set() {
  // A program starts in the C locale, so setlocale must come first for the codeset to be the
  // user's. The name is copied because nl_langinfo's storage may be overwritten later, and the
  // static keeps the returned pointer valid.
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
