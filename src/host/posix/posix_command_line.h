// The command line's host services on POSIX: iconv between the locale's character set
// and CP932, standard output, lstat(2) and unlink(2) for the output names.
#pragma once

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
  HostResult<bool> remove_regular_file(std::string_view name) override;

 private:
  CodePageConverter from_locale_;
  CodePageConverter to_locale_;
  CodePageConverter name_converter_;  // CP932 to the file system's UTF-8, as PosixFiles
};

}  // namespace zubrik::host::posix
