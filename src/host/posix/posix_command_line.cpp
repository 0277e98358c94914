#include "host/posix/posix_command_line.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "host/posix/errno_codes.h"
#include "host/posix/write_all.h"

namespace zubrik::host::posix {

PosixCommandLine::PosixCommandLine(TypedSpellings& spellings)
    : spellings_(spellings),
      to_unicode_("UTF-32LE", locale_character_set()),
      to_cp932_("CP932", "UTF-32LE"),
      to_locale_(locale_character_set(), "CP932"),
      name_converter_("UTF-8", "UTF-32LE"),
      characters_(locale_character_set()) {}

std::optional<std::string> PosixCommandLine::program_text(std::string_view argument) {
  const std::optional<std::string> characters = to_unicode_.convert(argument);
  if (!characters) return std::nullopt;
  std::optional<std::string> text = to_cp932_.convert(*characters);
  if (text) spellings_.note(*characters);
  return text;
}

std::string PosixCommandLine::locale_text(std::string_view cp932_text) {
  return to_locale_.convert_replacing(cp932_text, '?');
}

std::vector<LocaleCharacter> PosixCommandLine::locale_characters(std::string_view text) {
  return characters_.divide(text);
}

void PosixCommandLine::write_standard_output(std::string_view text) {
  write_all(STDOUT_FILENO, text);
}

std::optional<std::string> PosixCommandLine::file_system_name(std::string_view name) {
  const std::optional<std::string> typed = spellings_.as_typed(name);
  if (!typed) return std::nullopt;
  return name_converter_.convert(*typed);
}

NameKind PosixCommandLine::name_kind(std::string_view name) {
  const std::optional<std::string> converted = file_system_name(name);
  if (!converted) return NameKind::other;
  struct stat status;
  if (lstat(converted->c_str(), &status) != 0) {
    return errno == ENOENT ? NameKind::absent : NameKind::other;
  }
  if (S_ISREG(status.st_mode)) return NameKind::regular_file;
  if (S_ISDIR(status.st_mode)) return NameKind::folder;
  if (S_ISLNK(status.st_mode)) return NameKind::symbolic_link;
  return NameKind::other;
}

HostResult<bool> PosixCommandLine::remove_regular_file(std::string_view name) {
  const std::optional<std::string> converted = file_system_name(name);
  if (!converted) {
    return HostResult<bool>::refused(system_error_from_errno(EILSEQ, FileRequest::open));
  }
  struct stat status;
  if (lstat(converted->c_str(), &status) != 0) {
    return HostResult<bool>::refused(system_error_from_errno(errno, FileRequest::open));
  }
  if (!S_ISREG(status.st_mode)) {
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
