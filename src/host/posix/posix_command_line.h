// The command line's host services on POSIX: iconv between the locale's character set
// and CP932, standard output, lstat(2) and unlink(2) for the output names.
//
// An argument becomes the program's text as a typed answer does: its characters are
// noted in the typed spellings (typed_spellings.h) that the file system opens names
// with, so the file named "L03〜.txt" (the wave dash, CP932 0x8160) opens and its outputs
// are created as "L03〜.mif" ..., never as the fullwidth tilde's "L03～.mif" that 0x8160
// gives back; the output names looked at and removed for --replace are the same.
#pragma once

#include "host/host_command_line.h"
#include "host/posix/code_page.h"
#include "host/posix/locale_characters.h"
#include "host/posix/typed_spellings.h"

namespace zubrik::host::posix {

class PosixCommandLine final : public HostCommandLine {
 public:
  // `spellings`: where each argument's characters are noted, as the windows note typed
  // ones; the same record the file system opens names with.
  explicit PosixCommandLine(TypedSpellings& spellings);

  std::optional<std::string> program_text(std::string_view argument) override;
  std::string locale_text(std::string_view cp932_text) override;
  std::vector<LocaleCharacter> locale_characters(std::string_view text) override;
  void write_standard_output(std::string_view text) override;
  NameKind name_kind(std::string_view name) override;
  HostResult<bool> remove_regular_file(std::string_view name) override;

 private:
  // A CP932 name as the file system has it: UTF-8, each character as typed.
  std::optional<std::string> file_system_name(std::string_view name);

  TypedSpellings& spellings_;
  CodePageConverter to_unicode_;  // the locale's character set to UTF-32LE
  CodePageConverter to_cp932_;    // UTF-32LE to CP932
  CodePageConverter to_locale_;
  CodePageConverter name_converter_;  // UTF-32LE to the file system's UTF-8, as PosixFiles
  LocaleCharacters characters_;
};

}  // namespace zubrik::host::posix
