// The command line's host services on POSIX: iconv between the locale's character set
// and CP932, standard output, and for the batch's names stat(2), lstat(2), fstat(2),
// unlink(2) and rename(2), a file's identity being its device and inode.
//
// An argument becomes the program's text as a typed answer does: its characters are
// noted in the typed spellings (typed_spellings.h) that the file system opens names
// with, so the file named "L03〜.txt" (the wave dash, CP932 0x8160) opens and its outputs
// are created as "L03〜.mif" ..., never as the fullwidth tilde's "L03～.mif" that 0x8160
// gives back; every name looked at here is the same.
#pragma once

#include <sys/stat.h>

#include "host/host_command_line.h"
#include "host/posix/code_page.h"
#include "host/posix/locale_characters.h"
#include "host/posix/module_loader.h"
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
  std::optional<FileIdentity> identity(std::string_view name, LinkFollowing links) override;
  // `file` is a descriptor, as PosixFiles hands them out.
  std::optional<FileIdentity> identity_of_created(FileHandle file) override;
  std::optional<FolderPlace> place(std::string_view name) override;
  std::string temporary_name(std::string_view name, TemporaryNameForm form) override;
  HostResult<bool> remove_regular_file(std::string_view name) override;
  HostResult<bool> rename_over(std::string_view from, std::string_view to) override;
  HostResult<bool> rename_to_free_name(std::string_view from, std::string_view to) override;
  // UTF-8, each character as typed, as PosixFiles opens and creates it; every request
  // here goes through it, so that each looks at the file the channels use.
  std::optional<std::string> file_system_name(std::string_view name) override;
  // module_loader.h: beside the program, then in the installation's library folder.
  ModuleEntry load_module(std::string_view file_name, std::string_view entry_name) override;

 private:
  // The name as the file system has it, and the status of what is there; the errno of
  // the refusal when there is none.
  struct NameStatus {
    std::optional<std::string> file_system_name;
    struct stat status {};
    int error = 0;
  };
  NameStatus status_of(std::string_view name, LinkFollowing links);

  TypedSpellings& spellings_;
  CodePageConverter to_unicode_;  // the locale's character set to UTF-32LE
  CodePageConverter to_cp932_;    // UTF-32LE to CP932
  CodePageConverter to_locale_;
  CodePageConverter name_converter_;  // UTF-32LE to the file system's UTF-8, as PosixFiles
  LocaleCharacters characters_;
  ModuleLoader modules_;
};

}  // namespace zubrik::host::posix
