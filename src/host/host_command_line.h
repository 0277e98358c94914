// What the command-line front end needs of its host beyond the console program's and the
// batch's (host_jobs.h, host_error_output.h): its arguments in the locale's character set,
// that character set's division of a text into characters (for quoting names in failure
// lines), standard output for --help and --version, and looking at and removing what is
// at an output name before a --replace run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"

namespace zubrik::host {

// What a name refers to, looked at without following a symbolic link.
enum class NameKind : std::uint8_t { absent, regular_file, folder, symbolic_link, other };

// One character of a text in the locale's character set, or one byte that begins none.
struct LocaleCharacter {
  std::size_t length = 1;              // its bytes in the text
  std::optional<char32_t> code_point;  // its Unicode code point; nothing for a lone byte
};

class HostCommandLine {
 public:
  virtual ~HostCommandLine() = default;

  // An argument (the locale's character set) as the program's text (CP932); nothing when
  // it has no CP932 form. Its characters count as typed: where CP932 has one code for
  // two characters, a file name made from it names the files with the argument's own.
  virtual std::optional<std::string> program_text(std::string_view argument) = 0;

  // The program's text (CP932) in the locale's character set; characters without a form
  // there become '?'.
  virtual std::string locale_text(std::string_view cp932_text) = 0;

  // A text in the locale's character set as its characters, in order, their lengths
  // adding up to the text's: a byte that begins no character of the set (or one the
  // text ends before) stands alone.
  virtual std::vector<LocaleCharacter> locale_characters(std::string_view text) = 0;

  // A text already in the locale's character set. A stream nobody reads any more is
  // passed over.
  virtual void write_standard_output(std::string_view text) = 0;

  // The name is CP932, as the channels are given it.
  virtual NameKind name_kind(std::string_view name) = 0;

  // Removes the directory entry of a regular file; a symbolic link, a folder or anything
  // else is refused without being touched.
  virtual HostResult<bool> remove_regular_file(std::string_view name) = 0;
};

}  // namespace zubrik::host
