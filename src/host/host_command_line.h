// What the command-line front end needs of its host beyond the console program's and the
// batch's (host_jobs.h, host_error_output.h): its arguments in the locale's character set,
// that character set's division of a text into characters (for quoting names in failure
// lines), standard output for --help and --version; what files and folders the batch's
// names reach, before anything is converted; and the output names of one file's
// conversion: looking at them, the identity of each file it creates, temporary names
// beside them, and putting a temporary file in place of an output (--replace).
#pragma once

#include <compare>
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

// A file (or folder) itself, whichever name reaches it: its file system and its number
// there (a device and an inode on POSIX). Two names with the same identity are one file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The place a name makes in its folder: the folder itself (symbolic links to it
// followed) and the name's last part as the file system spells it. Two names make the
// same place exactly when a file created through one is found through the other.
struct FolderPlace {
  FileIdentity folder;
  std::string entry;
  friend auto operator<=>(const FolderPlace&, const FolderPlace&) = default;
};

enum class LinkFollowing : std::uint8_t { followed, not_followed };

// A temporary name that tells whose it is, or a brief one for a name that leaves no room
// for the longer.
enum class TemporaryNameForm : std::uint8_t { telling, brief };

// Why a module of the program's was not loaded.
enum class ModuleRefusal : std::uint8_t {
  none,        // loaded
  absent,      // in none of the program's folders (not built, not installed, or no such host)
  unsafe,      // found, but others than root and the user could have written its code
  unloadable,  // found and safe, but the system's loader or the module refused it
};

// A module loaded, or why not: `entry` the address of the function asked for.
struct ModuleEntry {
  void* entry = nullptr;
  ModuleRefusal refusal = ModuleRefusal::absent;
  std::string path;    // the file found (UTF-8); empty when absent
  std::string reason;  // what was wrong with it, for the failure line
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

  // The names below are CP932, as the channels are given them.

  virtual NameKind name_kind(std::string_view name) = 0;

  // The identity of what is at the name, a symbolic link at its last part followed or
  // taken as itself; nothing when nothing is there or it cannot be looked at.
  virtual std::optional<FileIdentity> identity(std::string_view name, LinkFollowing links) = 0;

  // The identity of a file the host's files (HostFiles) created and still hold open.
  virtual std::optional<FileIdentity> identity_of_created(FileHandle file) = 0;

  // Where the name is, by its folder's identity; nothing when its folder cannot be
  // looked at (it does not exist, say).
  virtual std::optional<FolderPlace> place(std::string_view name) = 0;

  // A new name in the name's own folder, hidden where the host hides names, telling
  // whose it is (".FILE.mif.zubrik-Ab3xY9" on POSIX) or brief (".zubrik-Ab3xY9"); each
  // call gives another. Nothing is created: the caller creates it exclusively and tries
  // another should it exist.
  virtual std::string temporary_name(std::string_view name, TemporaryNameForm form) = 0;

  // Removes the directory entry of a regular file; a symbolic link, a folder or anything
  // else is refused without being touched.
  virtual HostResult<bool> remove_regular_file(std::string_view name) = 0;

  // The name as the file system has it, for a library that opens and creates files by
  // names of its own (GDAL, for --format): the file the channels would reach by `name`.
  // Nothing when it has no such name, or the host gives none.
  virtual std::optional<std::string> file_system_name(std::string_view /*name*/) {
    return std::nullopt;
  }

  // Gives the file at `from` the name `to` in one step, in place of the regular file
  // there, if any: nobody ever finds `to` missing. Anything else at `to` (a folder, a
  // symbolic link) is refused without being touched. Both names are in one folder.
  virtual HostResult<bool> rename_over(std::string_view from, std::string_view to) = 0;

  // Gives the file at `from` the name `to` only while nothing has that name, in one step:
  // whatever appears at `to` meanwhile is never replaced. The value is false (and `from`
  // stays) where `to` is taken. Both names are in one folder.
  virtual HostResult<bool> rename_to_free_name(std::string_view from, std::string_view to) = 0;

  // A module of the program's own, built apart so that only a run that needs it pays for
  // loading it (the GIS formats' one, which links GDAL): `file_name` from the program's
  // own folders alone (beside the running program, then the installation's library
  // folder found from the program's), never from a place that an argument, the current
  // folder or the environment names. It stays loaded until the process ends; asked again,
  // the same module answers.
  virtual ModuleEntry load_module(std::string_view file_name, std::string_view entry_name) = 0;
};

}  // namespace zubrik::host
