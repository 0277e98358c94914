// Fuzz target: the answers a script pipes in, through the pipe window and the console's
// line entry, against their rule: an answer is the typed line in CP932, or a visible
// refusal, never another answer.
//
// The input is the bytes a script writes (UTF-8 locale), control codes other than the
// line ends moved up by 0x20 so that no editing key changes an answer. Each line is
// worked out here with a strict UTF-8 reader of its own and iconv, a character at a time:
//
//   - every character whole and with a CP932 form, its CP932 at most 255 bytes: the
//     entry is exactly that, with no note;
//   - one that is not: the entry holds a "?" for each refusal, each with its note, and
//     every byte below 0x80 of the line in its order;
//   - longer than the entry's 255 bytes, with its "?": the window closes in that line,
//     with its note, and no entry is taken;
//   - the last bytes, without a line end: the window closes, no entry is taken.
//
// Every Enter ends the answer of its own line: a line is never short of a byte, and no
// byte reaches the next. The decoder alone, fed the input in pieces cut anywhere, gives
// the same key codes and notes as byte by byte.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/line_entry.h"
#include "console/text_console.h"
#include "core/cp932.h"
#include "core/run_error.h"
#include "host/posix/answer_decoder.h"
#include "host/posix/code_page.h"
#include "host/posix/pipe_window.h"
#include "host/posix/typed_spellings.h"
#include "reference_cp932.h"
#include "shown_bytes.h"

namespace {

using zubrik::host::posix::AnswerDecoder;
using zubrik::host::posix::AnswerSink;
using zubrik::host::posix::TypedSpellings;

constexpr std::size_t kLongestEntry = 255;
constexpr std::size_t kLongestInput = 8192;  // well inside a pipe's buffer

/* ==== the reference: a strict UTF-8 reader and iconv per character ==== */

// The length of the UTF-8 character at `at`, or 0 where none begins (RFC 3629: no
// overlong form, no surrogate, nothing above U+10FFFF).
std::size_t utf8_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const auto continuation = [&](std::size_t i) {
    return at + i < text.size() && (byte(i) & 0xC0) == 0x80;
  };
  const unsigned char first = byte(0);
  if (first < 0x80) return 1;
  if (first >= 0xC2 && first <= 0xDF) return continuation(1) ? 2 : 0;
  if (first >= 0xE0 && first <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (first == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    if (first == 0xED && byte(1) >= 0xA0) return 0;  // a surrogate
    return 3;
  }
  if (first >= 0xF0 && first <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (first == 0xF0 && byte(1) < 0x90) return 0;   // overlong
    if (first == 0xF4 && byte(1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

struct Line {
  std::string bytes;
  bool ended = false;                // by CR, LF or CR LF
  std::optional<std::string> cp932;  // when every character is whole and has a form
};

std::vector<Line> lines_of(std::string_view input) {
  std::vector<Line> lines(1);
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c != '\r' && c != '\n') {
      lines.back().bytes += c;
      continue;
    }
    if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
    lines.back().ended = true;
    lines.emplace_back();
  }
  for (Line& line : lines) {
    std::string cp932;
    bool whole = true;
    for (std::size_t at = 0; at < line.bytes.size() && whole;) {
      const std::size_t length = utf8_length(line.bytes, at);
      const std::optional<std::string> character =
          length == 0
              ? std::nullopt
              : zubrik::fuzz::reference_cp932(std::string_view(line.bytes).substr(at, length));
      if (!character) whole = false;
      if (character) cp932 += *character;
      at += length;
    }
    if (whole) line.cp932 = cp932;
  }
  return lines;
}

/* ==== the window's side ==== */

// Notes go to a file in memory, read back after each line.
class Notes {
 public:
  Notes() : descriptor_(memfd_create("notes", MFD_CLOEXEC)) {
    if (descriptor_ < 0) std::abort();
  }
  ~Notes() { ::close(descriptor_); }
  int descriptor() const { return descriptor_; }
  std::vector<std::string> since_last() {
    std::vector<std::string> notes;
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::pread(descriptor_, buffer, sizeof buffer, static_cast<off_t>(read_))) > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
      read_ += static_cast<std::size_t>(got);
    }
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      if (end == std::string::npos) std::abort();  // a note is always a whole line
      notes.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return notes;
  }

 private:
  int descriptor_;
  std::size_t read_ = 0;
};

using zubrik::fuzz::shown;

[[noreturn]] void fail(const std::string& what, const Line& line) {
  std::fprintf(stderr, "pipe answers: %s\nline: [%s]%s\n", what.c_str(), shown(line.bytes).c_str(),
               line.ended ? " (ended)" : "");
  std::abort();
}

std::size_t count_of(std::string_view text, char c) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), c));
}

// The bytes below 0x80 of `line`, in order, are among the entry's single-byte characters.
bool keeps_its_ascii(std::string_view line, std::string_view entry) {
  std::size_t at = 0;
  for (const char c : line) {
    if (static_cast<unsigned char>(c) >= 0x80) continue;
    for (;;) {
      if (at >= entry.size()) return false;
      const std::size_t length = zubrik::core::character_length(entry, at);
      const bool same = length == 1 && entry[at] == c;
      at += length;
      if (same) break;
    }
  }
  return true;
}

void check_window(const std::string& input) {
  int ends[2];
  if (::pipe(ends) != 0) std::abort();
  if (::write(ends[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    std::abort();
  ::close(ends[1]);
  static const int transcript = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  Notes notes;
  std::vector<Line> lines = lines_of(input);
  if (!lines.back().ended && lines.back().bytes.empty()) lines.pop_back();
  {
    TypedSpellings spellings;
    zubrik::host::posix::PipeWindow window(ends[0], transcript, notes.descriptor(), false,
                                           spellings);
    zubrik::console::TextConsole console(window);
    for (const Line& line : lines) {
      std::optional<std::string> entry;
      try {
        entry = zubrik::console::take_line_entry(console);
      } catch (const zubrik::core::WindowClosed&) {
      }
      const std::vector<std::string> line_notes = notes.since_last();
      std::size_t refusals = 0;
      bool cut = false;
      for (const std::string& note : line_notes) {
        if (note.find("longer than the entry's 255 bytes") != std::string::npos) {
          cut = true;
        } else if (note.find("typed as \"?\"") != std::string::npos) {
          ++refusals;
        } else {
          fail("a note that says neither: " + note, line);
        }
      }
      if (!line.ended) {
        if (entry) fail("an answer taken from a line without its end", line);
        break;
      }
      // The answer with its "?" is never longer than the line: a character's CP932 takes
      // no more bytes than its UTF-8, a refusal one byte for at least one.
      const std::size_t refused_length = line.bytes.size();
      if (!entry) {
        if (!cut) fail("the window closed in a line without a note of its length", line);
        if (line.cp932 && line.cp932->size() <= kLongestEntry)
          fail("an answer that fits was cut", line);
        if (!line.cp932 && refused_length <= kLongestEntry)
          fail("an answer with a refusal that fits was cut", line);
        break;
      }
      if (cut) fail("an answer taken after its length was noted", line);
      if (entry->size() > kLongestEntry) fail("an answer longer than the entry", line);
      if (line.cp932) {
        if (*entry != *line.cp932)
          fail("the answer [" + shown(*entry) + "] where the line in CP932 is [" +
                   shown(*line.cp932) + "]",
               line);
        if (refusals != 0) fail("a note on a line taken as typed", line);
        continue;
      }
      if (refusals == 0)
        fail("a line not taken as typed without a note: [" + shown(*entry) + "]", line);
      if (count_of(*entry, '?') != count_of(line.bytes, '?') + refusals)
        fail("the answer [" + shown(*entry) + "] without a \"?\" for each note", line);
      if (!keeps_its_ascii(line.bytes, *entry))
        fail("the answer [" + shown(*entry) + "] lost a byte of the line", line);
    }
  }
  ::close(ends[0]);
}

/* ==== the decoder alone, in pieces ==== */

struct Decoded final : AnswerSink {
  void key_code(std::uint8_t code) override { codes.push_back(static_cast<char>(code)); }
  void note(std::string_view text) override { notes.emplace_back(text); }
  std::string codes;
  std::vector<std::string> notes;
};

void check_pieces(const std::string& input, std::uint32_t cutting) {
  // Kept from input to input: each ends with finish(), which leaves nothing pending.
  static TypedSpellings spellings;
  static AnswerDecoder by_byte("UTF-8", spellings);
  static AnswerDecoder by_piece("UTF-8", spellings);
  Decoded one_by_one;
  for (const char c : input) by_byte.feed(std::string_view(&c, 1), one_by_one);
  by_byte.finish(one_by_one);

  Decoded in_pieces;
  for (std::size_t at = 0; at < input.size();) {
    cutting = cutting * 1103515245u + 12345u;
    const std::size_t piece = 1 + (cutting >> 16) % 16;
    by_piece.feed(std::string_view(input).substr(at, piece), in_pieces);
    at += piece;
  }
  by_piece.finish(in_pieces);
  if (in_pieces.codes != one_by_one.codes || in_pieces.notes != one_by_one.notes) {
    std::fprintf(stderr, "pipe answers: in pieces [%s], byte by byte [%s]\n",
                 shown(in_pieces.codes).c_str(), shown(one_by_one.codes).c_str());
    std::abort();
  }
  // Every line end is one Enter, and nothing else is.
  std::size_t line_ends = 0;
  for (const Line& line : lines_of(input)) line_ends += line.ended ? 1 : 0;
  if (count_of(one_by_one.codes, '\r') != line_ends) {
    std::fprintf(stderr, "pipe answers: %zu Enters for %zu line ends in [%s]\n",
                 count_of(one_by_one.codes, '\r'), line_ends, shown(input).c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::strcmp(zubrik::host::posix::locale_character_set(), "UTF-8") != 0) {
    std::fprintf(stderr, "pipe answers: run in a UTF-8 locale (LC_ALL=C.UTF-8)\n");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > kLongestInput) return 0;
  std::uint32_t cutting;
  std::memcpy(&cutting, data, sizeof cutting);
  std::string input(reinterpret_cast<const char*>(data) + 4, size - 4);
  for (char& c : input) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 && c != '\r' && c != '\n') c = static_cast<char>(b + 0x20);
  }
  check_pieces(input, cutting);
  check_window(input);
  return 0;
}
