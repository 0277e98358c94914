/*
 * Answers questions about names (what kind of thing one is, which file it leads to, which folder
 * it lies in), makes temporary names, and removes or renames files. Names arrive in CP932 and pass
 * through path_of before a file function sees them, so unconvertible bytes and device names are
 * turned away in one place. Files and folders are told apart by volume and file index, read from
 * an open handle, rather than by spelling. The one value kept between calls here is the call count
 * in random_bytes.
 */
#include "host/win32/win32_command_line.h"

#include <windows.h>

#include <array>

#include "core/cp932.h"
#include "host/win32/code_page.h"
#include "host/win32/device_names.h"
#include "host/win32/long_paths.h"
#include "host/win32/standard_streams.h"

namespace zubrik::host::win32 {
namespace {

constexpr std::string_view kTemporaryTag = ".zubrik-";
constexpr std::string_view kTemporaryLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTemporaryLetterCount = 6;

SystemError system_error(DWORD code) {
  return {static_cast<std::uint32_t>(code), static_cast<std::int32_t>(code)};
}

HostResult<bool> refused_with(DWORD code) { return HostResult<bool>::refused(system_error(code)); }

// A name (CP932) as the file system is given it; nothing for bytes that are no CP932 or a
// device's name, which is no file.
std::optional<std::wstring> path_of(std::string_view name) {
  const std::optional<std::wstring> wide = wide_from_cp932(name);
  if (!wide || wide->empty() || is_device_name(*wide)) return std::nullopt;
  return file_system_path(*wide);
}

std::optional<FileIdentity> identity_of_handle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) return std::nullopt;
  // Two names of one file, hard links included, give the same pair. The index comes in two halves:
  // high 1 and low 2 make 0x100000002.
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

std::optional<FileIdentity> identity_of_path(const std::wstring& path, LinkFollowing links) {
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS; FILE_FLAG_OPEN_REPARSE_POINT
  // opens a link itself instead of its target.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS |
                      (links == LinkFollowing::not_followed ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  // Access 0 is enough to read the identity, and full sharing keeps this short opening from
  // getting in the way of others using the file.
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = identity_of_handle(file);
  CloseHandle(file);
  return identity;
}

NameKind kind_of_path(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Only the two "not found" errors mean absent. Any other failure, such as a denied access,
    // gives `other`, so a name that cannot be looked at is not taken for a free one.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? NameKind::absent
                                                                          : NameKind::other;
  }
  // Comes before the folder test because a link to a folder carries the directory attribute as
  // well. Every reparse point, a junction too, counts as a symbolic link here.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return NameKind::symbolic_link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return NameKind::folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return NameKind::other;
  return NameKind::regular_file;
}

// Where the last part of a CP932 name begins: after its last `\` or `/` that is a
// character of its own (0x5C is also a trail byte of double-byte characters).
std::size_t last_part(std::string_view name) {
  std::size_t part = 0;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t width = core::character_length(name, i);
    // The colon counts only right after a drive letter: "C:a.txt" gives 2, "C:\work\a.txt" gives
    // 8. A name ending in a separator gives its own size, an empty last part.
    if (width == 1 && (name[i] == '\\' || name[i] == '/' || (i == 1 && name[i] == ':')))
      part = i + 1;
    i += width;
  }
  return part;
}

// Random bytes for a temporary name; should the system give none, the process and a
// count still keep the names of concurrent conversions apart.
std::array<unsigned char, kTemporaryLetterCount> random_bytes() {
  static unsigned calls = 0;
  std::array<unsigned char, kTemporaryLetterCount> bytes{};
  // Process id, tick count, call count and performance counter together form the start value; the
  // call count is there for calls that fall within one tick.
  unsigned long long mixed = (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^
                             GetTickCount64() ^ (++calls * 2654435761ull);
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  mixed ^= static_cast<unsigned long long>(counter.QuadPart) * 6364136223846793005ull;
  for (unsigned char& byte : bytes) {
    mixed = mixed * 6364136223846793005ull + 1442695040888963407ull;
    // Takes bits 33 to 40, since the low bits of such a multiply-and-add sequence repeat after
    // short periods.
    byte = static_cast<unsigned char>(mixed >> 33);
  }
  return bytes;
}

}  // namespace

// Every byte of the text belongs to exactly one entry, so the lengths add up to the text's size. A
// byte that starts no valid character becomes an entry of length 1 without a code point.
std::vector<LocaleCharacter> utf8_characters(std::string_view text) {
  std::vector<LocaleCharacter> characters;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upwards would pass U+10FFFF; these
    // and stray trail bytes get 0.
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    std::optional<char32_t> code_point;
    if (length == 1) code_point = lead;
    if (length > 1 && i + length <= text.size()) {
      // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E3 81
      // 82 starts with 3, becomes 0xC1, then 0x3042.
      char32_t value = lead & (0x7F >> length);
      bool whole = true;
      for (std::size_t k = 1; k < length && whole; ++k) {
        const auto trail = static_cast<unsigned char>(text[i + k]);
        whole = (trail & 0xC0) == 0x80;
        value = (value << 6) | (trail & 0x3F);
      }
      // The smallest value that needs each length, indexed by length. E0 80 AF decodes to 0x2F,
      // below 0x800, and is refused as overlong; surrogates are refused too.
      const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
      if (whole && value >= least[length] && value <= 0x10FFFF &&
          (value < 0xD800 || value > 0xDFFF))
        code_point = value;
    }
    // Steps over one byte only, so that a good character right behind a broken lead is still
    // found: E3 41 gives an invalid byte, then "A".
    if (!code_point) length = 1;
    characters.push_back({length, code_point});
    i += length;
  }
  return characters;
}

std::optional<std::string> Win32CommandLine::program_text(std::string_view argument) {
  const std::optional<std::wstring> wide = wide_from_utf8(argument);
  if (!wide) return std::nullopt;
  return cp932_from_wide(*wide);
}

std::string Win32CommandLine::locale_text(std::string_view cp932_text) {
  std::wstring wide;
  for (std::size_t i = 0; i < cp932_text.size();) {
    const std::size_t width = core::character_length(cp932_text, i);
    // Converted one character at a time so that an unconvertible one costs a single "?" and not
    // the whole text.
    const std::optional<std::wstring> character = wide_from_cp932(cp932_text.substr(i, width));
    wide += character ? *character : std::wstring(L"?");
    i += width;
  }
  return utf8_from_wide(wide).value_or("?");
}

std::vector<LocaleCharacter> Win32CommandLine::locale_characters(std::string_view text) {
  return utf8_characters(text);
}

void Win32CommandLine::write_standard_output(std::string_view text) {
  write_text(StandardStream::output, text);
}

NameKind Win32CommandLine::name_kind(std::string_view name) {
  const std::optional<std::wstring> path = path_of(name);
  // A name that gives no path is `other`, not absent: nothing can be created under it.
  return path ? kind_of_path(*path) : NameKind::other;
}

std::optional<FileIdentity> Win32CommandLine::identity(std::string_view name, LinkFollowing links) {
  const std::optional<std::wstring> path = path_of(name);
  if (!path) return std::nullopt;
  return identity_of_path(*path, links);
}

std::optional<FileIdentity> Win32CommandLine::identity_of_created(FileHandle file) {
  // Works on the caller's open handle, which stays open and remains the caller's to close.
  return identity_of_handle(reinterpret_cast<HANDLE>(file));
}

// The file itself need not exist, only its folder. Two spellings of a name to be created can thus
// be compared by folder identity and entry.
std::optional<FolderPlace> Win32CommandLine::place(std::string_view name) {
  const std::optional<std::wstring> path = path_of(name);
  if (!path) return std::nullopt;
  const std::size_t separator = path->find_last_of(L'\\');
  if (separator == std::wstring::npos) return std::nullopt;
  std::wstring folder = path->substr(0, separator);
  // A bare "C:" would mean the current directory of that drive, not its root; the second test also
  // catches `\\?\C:`.
  if (folder.size() == 2 || folder.ends_with(L":")) folder += L'\\';  // "C:" is "C:\"
  const std::optional<FileIdentity> identity = identity_of_path(folder, LinkFollowing::followed);
  if (!identity) return std::nullopt;
  std::wstring entry = path->substr(separator + 1);
  // Upper case makes "a.txt" and "A.TXT" one entry, as Windows usually treats them.
  CharUpperBuffW(entry.data(), static_cast<DWORD>(entry.size()));
  return FolderPlace{*identity, utf8_from_wide(entry).value_or("")};
}

std::string Win32CommandLine::temporary_name(std::string_view name, TemporaryNameForm form) {
  // The temporary name stays in the folder of `name`, so a later rename need not cross volumes,
  // which MoveFileExW refuses with the flags used below. "C:\out\a.txt" gives
  // "C:\out\.a.txt.zubrik-" and six letters in the telling form, "C:\out\.zubrik-" and six letters
  // otherwise. Whether the name is free is not looked up.
  const std::size_t entry = last_part(name);
  std::string temporary(name.substr(0, entry));
  if (form == TemporaryNameForm::telling) {
    temporary += '.';
    temporary += name.substr(entry);
  }
  temporary += kTemporaryTag;
  for (const unsigned char byte : random_bytes())
    temporary += kTemporaryLetters[byte % kTemporaryLetters.size()];
  return temporary;
}

HostResult<bool> Win32CommandLine::remove_regular_file(std::string_view name) {
  const std::optional<std::wstring> path = path_of(name);
  if (!path) return refused_with(ERROR_INVALID_NAME);
  const NameKind kind = kind_of_path(*path);
  if (kind == NameKind::absent) return refused_with(ERROR_FILE_NOT_FOUND);
  // Folders and links are refused here; DeleteFileW would remove a file link itself.
  if (kind != NameKind::regular_file) return refused_with(ERROR_ACCESS_DENIED);
  if (!DeleteFileW(path->c_str())) return refused_with(GetLastError());
  return {true};
}

HostResult<bool> Win32CommandLine::rename_over(std::string_view from, std::string_view to) {
  const std::optional<std::wstring> source = path_of(from);
  const std::optional<std::wstring> target = path_of(to);
  if (!source || !target) return refused_with(ERROR_INVALID_NAME);
  const NameKind kind = kind_of_path(*target);
  // Only a regular file may be replaced; a link or folder at the target is refused before the
  // move.
  if (kind != NameKind::absent && kind != NameKind::regular_file)
    return refused_with(ERROR_ACCESS_DENIED);
  if (!MoveFileExW(source->c_str(), target->c_str(), MOVEFILE_REPLACE_EXISTING))
    return refused_with(GetLastError());
  return {true};
}

// Without MOVEFILE_REPLACE_EXISTING the move fails on any name that exists.
HostResult<bool> Win32CommandLine::rename_to_free_name(std::string_view from, std::string_view to) {
  const std::optional<std::wstring> source = path_of(from);
  const std::optional<std::wstring> target = path_of(to);
  if (!source || !target) return refused_with(ERROR_INVALID_NAME);
  if (MoveFileExW(source->c_str(), target->c_str(), 0)) return {true};
  // Read at once, before another call can change it. A taken name is the result false, not a
  // refusal, so the caller can tell it from a real failure.
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return {false};
  return refused_with(error);
}

}  // namespace zubrik::host::win32
