/*
 * Converts text between the locale's character set and CP932, and inspects or removes files by
 * their CP932 names. Removal looks at the name afresh instead of relying on an earlier name_kind
 * answer.
 */
#include "host/posix/posix_command_line.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "host/posix/errno_codes.h"
#include "host/posix/write_all.h"

namespace zubrik::host::posix {

PosixCommandLine::PosixCommandLine()
    : from_locale_("CP932", locale_character_set()),
      to_locale_(locale_character_set(), "CP932"),
      name_converter_("UTF-8", "CP932") {}

std::optional<std::string> PosixCommandLine::program_text(std::string_view argument) {
  return from_locale_.convert(argument);
}

// Unlike program_text, which can return no value, this puts "?" for what cannot be converted.
std::string PosixCommandLine::locale_text(std::string_view cp932_text) {
  return to_locale_.convert_replacing(cp932_text, '?');
}

void PosixCommandLine::write_standard_output(std::string_view text) {
  write_all(STDOUT_FILENO, text);
}

NameKind PosixCommandLine::name_kind(std::string_view name) {
  const std::optional<std::string> converted = name_converter_.convert(name);
  // Reported as other, not absent, so an unconvertible name is not taken for a free one.
  if (!converted) return NameKind::other;
  struct stat status;
  // lstat does not follow links, so a link whose target is gone still counts as symbolic_link.
  if (lstat(converted->c_str(), &status) != 0) {
    // Only ENOENT proves absence; a folder that may not be searched (EACCES) gives other.
    return errno == ENOENT ? NameKind::absent : NameKind::other;
  }
  if (S_ISREG(status.st_mode)) return NameKind::regular_file;
  if (S_ISDIR(status.st_mode)) return NameKind::folder;
  if (S_ISLNK(status.st_mode)) return NameKind::symbolic_link;
  return NameKind::other;
}

HostResult<bool> PosixCommandLine::remove_regular_file(std::string_view name) {
  const std::optional<std::string> converted = name_converter_.convert(name);
  if (!converted) {
    return HostResult<bool>::refused(system_error_from_errno(EILSEQ, FileRequest::open));
  }
  struct stat status;
  if (lstat(converted->c_str(), &status) != 0) {
    return HostResult<bool>::refused(system_error_from_errno(errno, FileRequest::open));
  }
  if (!S_ISREG(status.st_mode)) {
    // lstat succeeded, so errno holds no reason; EPERM is supplied for folders, links and devices
    // alike.
    return HostResult<bool>::refused(system_error_from_errno(EPERM, FileRequest::open));
  }
  // Should the name have become a symbolic link since, unlink removes the link, never
  // what it points to; a folder it cannot remove at all.
  if (unlink(converted->c_str()) != 0) {
    return HostResult<bool>::refused(system_error_from_errno(errno, FileRequest::open));
  }
  return {true};
}

}  // namespace zubrik::host::posix
