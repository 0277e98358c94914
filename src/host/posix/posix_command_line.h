// The command line's host services on POSIX: iconv between the locale's character set
// and CP932, standard output, and for the batch's names stat(2), lstat(2), fstat(2),
// unlink(2) and rename(2), a file's identity being its device and inode.
#pragma once

#include <sys/stat.h>

#include "host/host_command_line.h"
#include "host/posix/code_page.h"

namespace zubrik::host::posix {

class PosixCommandLine final : public HostCommandLine {
 public:
  PosixCommandLine();

  std::optional<std::string> program_text(std::string_view argument) override;
  std::string locale_text(std::string_view cp932_text) override;
  void write_standard_output(std::string_view text) override;
  NameKind name_kind(std::string_view name) override;
  std::optional<FileIdentity> identity(std::string_view name, LinkFollowing links) override;
  // `file` is a descriptor, as PosixFiles hands them out.
  std::optional<FileIdentity> identity_of_created(FileHandle file) override;
  std::optional<FolderPlace> place(std::string_view name) override;
  std::string temporary_name(std::string_view name, TemporaryNameForm form) override;
  HostResult<bool> remove_regular_file(std::string_view name) override;
  HostResult<bool> rename_over(std::string_view from, std::string_view to) override;

 private:
  // The name as the file system has it, and the status of what is there; the errno of
  // the refusal when there is none.
  struct NameStatus {
    std::optional<std::string> file_system_name;
    struct stat status {};
    int error = 0;
  };
  NameStatus status_of(std::string_view name, LinkFollowing links);
  // A name (CP932) as the file system has it, as PosixFiles opens and creates it; every
  // request here goes through it, so that each looks at the file the channels use.
  std::optional<std::string> file_system_name(std::string_view name);

  CodePageConverter from_locale_;
  CodePageConverter to_locale_;
  CodePageConverter name_converter_;  // CP932 to the file system's UTF-8, as PosixFiles
};

}  // namespace zubrik::host::posix
