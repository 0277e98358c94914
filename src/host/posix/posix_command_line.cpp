/*
 * Serves a command line by turning arguments, file names and output between the locale's character
 * set, CP932 and UTF-8, and by examining, removing and renaming files by name. Names arrive as the
 * program's CP932 text and pass through file_system_name before a system call sees them, so an
 * argument should go through program_text first, which notes its characters as typed. Queries
 * answer with an empty optional or a kind, while removals and renames carry the errno of a
 * refusal. Checks on a name look at the link itself unless the caller asks to follow it.
 */
#include "host/posix/posix_command_line.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <cstdio>

#include "host/posix/errno_codes.h"
#include "host/posix/write_all.h"

namespace zubrik::host::posix {

// The installation's library folder from the program's folder (cmake/Install.cmake).
#ifdef ZUBRIK_INSTALLED_MODULE_FOLDER
constexpr const char* kInstalledModuleFolder = ZUBRIK_INSTALLED_MODULE_FOLDER;
#else
constexpr const char* kInstalledModuleFolder = "";
#endif
namespace {

// Telling whose a temporary name is, and a few random letters to make it unique.
constexpr std::string_view kTemporaryTag = ".zubrik-";
constexpr std::string_view kTemporaryLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// One random byte is drawn for each letter, so this also sizes the array from random_bytes. With
// 62 letters to choose from, six places give 62^6, about 56.8 thousand million, endings.
constexpr std::size_t kTemporaryLetterCount = 6;

// Inode numbers repeat from one device to another, so both values are needed to tell two files
// apart.
FileIdentity identity_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

HostResult<bool> refused_with(int errno_value) {
  return HostResult<bool>::refused(system_error_from_errno(errno_value, FileRequest::open));
}

// Random bytes for a temporary name; should the system give none, the process and a
// count still keep the names of concurrent conversions apart.
std::array<unsigned char, kTemporaryLetterCount> random_bytes() {
  static unsigned calls = 0;
  std::array<unsigned char, kTemporaryLetterCount> bytes{};
  if (getentropy(bytes.data(), bytes.size()) != 0) {
    // The count tells apart calls within one process and the process number tells apart processes
    // running at once. The arithmetic is unsigned, so overflow simply wraps.
    unsigned long mixed = static_cast<unsigned long>(getpid()) * 2654435761u + ++calls;
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(mixed);
      mixed = mixed * 6364136223846793005u + 1442695040888963407u;
    }
  }
  return bytes;
}

}  // namespace

// Each converter takes its target character set first and its source second. UTF-32LE is the
// middle form, in which typed characters are noted and later looked up.
PosixCommandLine::PosixCommandLine(TypedSpellings& spellings)
    : spellings_(spellings),
      to_unicode_("UTF-32LE", locale_character_set()),
      to_cp932_("CP932", "UTF-32LE"),
      to_locale_(locale_character_set(), "CP932"),
      name_converter_("UTF-8", "UTF-32LE"),
      characters_(locale_character_set()),
      modules_(kInstalledModuleFolder) {}

ModuleEntry PosixCommandLine::load_module(std::string_view file_name, std::string_view entry_name) {
  return modules_.load(file_name, entry_name);
}

std::optional<std::string> PosixCommandLine::program_text(std::string_view argument) {
  const std::optional<std::string> characters = to_unicode_.convert(argument);
  if (!characters) return std::nullopt;
  std::optional<std::string> text = to_cp932_.convert(*characters);
  // Noted only once both conversions have succeeded, so an argument refused for having no CP932
  // form leaves nothing in the record.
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

// The CP932 text is first traded for the characters noted as typed, since one CP932 code can stand
// for more than one Unicode character. Empty when either step fails.
std::optional<std::string> PosixCommandLine::file_system_name(std::string_view name) {
  const std::optional<std::string> typed = spellings_.as_typed(name);
  if (!typed) return std::nullopt;
  return name_converter_.convert(*typed);
}

PosixCommandLine::NameStatus PosixCommandLine::status_of(std::string_view name,
                                                         LinkFollowing links) {
  NameStatus found;
  found.file_system_name = file_system_name(name);
  if (!found.file_system_name) {
    // No system call was made, so errno holds nothing useful. EILSEQ marks the name as
    // unconvertible, and name_kind then answers other, not absent.
    found.error = EILSEQ;
    return found;
  }
  const char* path = found.file_system_name->c_str();
  const int looked =
      links == LinkFollowing::followed ? stat(path, &found.status) : lstat(path, &found.status);
  if (looked != 0) found.error = errno;
  return found;
}

NameKind PosixCommandLine::name_kind(std::string_view name) {
  const NameStatus found = status_of(name, LinkFollowing::not_followed);
  // Only ENOENT proves the name free. A folder that may not be searched, for example, gives other,
  // so the name is not taken for an unused one.
  if (found.error != 0) return found.error == ENOENT ? NameKind::absent : NameKind::other;
  if (S_ISREG(found.status.st_mode)) return NameKind::regular_file;
  if (S_ISDIR(found.status.st_mode)) return NameKind::folder;
  if (S_ISLNK(found.status.st_mode)) return NameKind::symbolic_link;
  return NameKind::other;
}

std::optional<FileIdentity> PosixCommandLine::identity(std::string_view name, LinkFollowing links) {
  const NameStatus found = status_of(name, links);
  if (found.error != 0) return std::nullopt;
  return identity_of(found.status);
}

// Asks the open descriptor, not a name, so the answer stays with the created file even if its name
// has since been moved or replaced.
std::optional<FileIdentity> PosixCommandLine::identity_of_created(FileHandle file) {
  struct stat status;
  if (fstat(static_cast<int>(file), &status) != 0) return std::nullopt;
  return identity_of(status);
}

std::optional<FolderPlace> PosixCommandLine::place(std::string_view name) {
  const std::optional<std::string> converted = file_system_name(name);
  if (!converted) return std::nullopt;
  const std::size_t separator = converted->find_last_of('/');
  // "a.mif" is looked up in ".", "/a.mif" in "/", and "out/a.mif" in "out". Without the case for
  // separator 0, a name in the root would give an empty folder path.
  std::string folder = ".";
  if (separator != std::string::npos) {
    folder = separator == 0 ? "/" : converted->substr(0, separator);
  }
  struct stat status;
  // stat follows links, so a folder reached through a symbolic link has the same identity as when
  // reached directly.
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  const std::size_t entry = separator == std::string::npos ? 0 : separator + 1;
  return FolderPlace{identity_of(status), converted->substr(entry)};
}

// Only composes a name and neither checks nor creates it. From "out/a.mif" the telling form gives
// "out/.a.mif.zubrik-" and six letters, the other form "out/.zubrik-" and six letters. Keeping the
// folder part lets a later rename stay within one folder.
std::string PosixCommandLine::temporary_name(std::string_view name, TemporaryNameForm form) {
  // A '/' is never a trail byte of a CP932 character: the last one ends the folder part.
  const std::size_t separator = name.find_last_of('/');
  const std::size_t entry = separator == std::string_view::npos ? 0 : separator + 1;
  std::string temporary(name.substr(0, entry));
  if (form == TemporaryNameForm::telling) {
    temporary += '.';
    temporary += name.substr(entry);
  }
  temporary += kTemporaryTag;
  for (const unsigned char byte : random_bytes()) {
    // The remainder picks the letter: byte 200 gives 200 % 62 = 14, which is 'O'.
    temporary += kTemporaryLetters[byte % kTemporaryLetters.size()];
  }
  return temporary;
}

// A missing name is refused with ENOENT, not counted as removed. A symbolic link is refused with
// EPERM even when it leads to a regular file.
HostResult<bool> PosixCommandLine::remove_regular_file(std::string_view name) {
  const NameStatus found = status_of(name, LinkFollowing::not_followed);
  if (found.error != 0) return refused_with(found.error);
  if (!S_ISREG(found.status.st_mode)) return refused_with(EPERM);
  // Should the name have become a symbolic link since, unlink removes the link, never
  // what it points to; a folder it cannot remove at all.
  if (unlink(found.file_system_name->c_str()) != 0) return refused_with(errno);
  return {true};
}

HostResult<bool> PosixCommandLine::rename_over(std::string_view from, std::string_view to) {
  const std::optional<std::string> source = file_system_name(from);
  const NameStatus found = status_of(to, LinkFollowing::not_followed);
  if (!source || !found.file_system_name) return refused_with(EILSEQ);
  // ENOENT is let through because a free target is as good as a regular file to replace.
  if (found.error != 0 && found.error != ENOENT) return refused_with(found.error);
  if (found.error == 0 && !S_ISREG(found.status.st_mode)) return refused_with(EPERM);
  // rename(2) replaces the name in one step and never follows a link at either name.
  if (std::rename(source->c_str(), found.file_system_name->c_str()) != 0) {
    return refused_with(errno);
  }
  return {true};
}

// True means renamed, and a plain false means the target name is taken, which lets the caller try
// another. Other failures come back as refusals.
HostResult<bool> PosixCommandLine::rename_to_free_name(std::string_view from, std::string_view to) {
  const std::optional<std::string> source = file_system_name(from);
  const std::optional<std::string> target = file_system_name(to);
  if (!source || !target) return refused_with(EILSEQ);
  // The system tests the target and renames in one step, so a file created there meanwhile is not
  // overwritten.
  if (renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target->c_str(), RENAME_NOREPLACE) == 0) {
    return {true};
  }
  if (errno == EEXIST) return {false};
  if (errno != EINVAL && errno != ENOSYS) return refused_with(errno);
  // A file system that cannot rename without replacing: a second link, which never
  // replaces either, then the temporary name removed.
  if (link(source->c_str(), target->c_str()) != 0) {
    return errno == EEXIST ? HostResult<bool>{false} : refused_with(errno);
  }
  // Must follow the link: until here the file has both names, and in the reverse order a failed
  // link would leave it with none.
  unlink(source->c_str());
  return {true};
}

}  // namespace zubrik::host::posix
