// The command line's host services on Windows. Its texts are UTF-8 (the arguments come
// as UTF-16 and are handed on in UTF-8); an argument's program text is its CP932 form
// without any best fit, so a name converts only where its CP932 bytes open the very
// file named (Win32Files turns them back into the same characters). The batch's names
// are looked at with GetFileAttributesW and, for a file's identity, its volume serial
// number and file index (GetFileInformationByHandle); a name's place in its folder is
// the folder's identity and the last part in upper case, as the case-insensitive file
// system compares names; --replace puts a file in place with MoveFileExW.
#pragma once

#include "host/host_command_line.h"

namespace zubrik::host::win32 {

class Win32CommandLine final : public HostCommandLine {
 public:
  std::optional<std::string> program_text(std::string_view argument) override;
  std::string locale_text(std::string_view cp932_text) override;
  std::vector<LocaleCharacter> locale_characters(std::string_view text) override;
  void write_standard_output(std::string_view text) override;
  NameKind name_kind(std::string_view name) override;
  std::optional<FileIdentity> identity(std::string_view name, LinkFollowing links) override;
  // `file` is a handle, as Win32Files hands them out.
  std::optional<FileIdentity> identity_of_created(FileHandle file) override;
  std::optional<FolderPlace> place(std::string_view name) override;
  std::string temporary_name(std::string_view name, TemporaryNameForm form) override;
  HostResult<bool> remove_regular_file(std::string_view name) override;
  HostResult<bool> rename_over(std::string_view from, std::string_view to) override;
  HostResult<bool> rename_to_free_name(std::string_view from, std::string_view to) override;
  // None: the Windows build has no modules (its --format is not built in).
  ModuleEntry load_module(std::string_view, std::string_view) override { return {}; }
};

// UTF-8 divided into its characters; a byte that begins none stands alone.
std::vector<LocaleCharacter> utf8_characters(std::string_view text);

}  // namespace zubrik::host::win32
