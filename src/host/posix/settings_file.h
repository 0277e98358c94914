// A settings store kept as a text file, one section per key:
//
//   [RunTimeError]
//   MODL = "Zubrik01"      a text: UTF-8 in the file (CP932 in the program); a quote, a
//                          backslash and a CP932 byte with no UTF-8 form are escaped as
//                          \", \\ and \xNN
//   LINE = 15              a 32-bit number
//
// Lines it does not understand are kept as they are. Changes are written to a new file
// beside it that then replaces it (rename), so a reader never sees half a store; a
// symbolic link at the store's name is followed, the new file going beside the file it
// names, so the link stays and its file gets the record.
//
// A store is only a regular file of at most kLargestStore bytes. Anything else at its
// name (a larger file, a FIFO, a device, a folder) is no store: nothing is read from it,
// no record is written over it. It is opened without waiting, so that a FIFO or a device
// never holds the program.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_settings.h"
#include "host/posix/code_page.h"

namespace zubrik::host::posix {

inline constexpr std::size_t kLargestStore = 64 * 1024;

class SettingsFile {
 public:
  // An empty path: no store, nothing read or written.
  explicit SettingsFile(std::string path);

  const std::string& path() const { return path_; }

  std::optional<SettingValue> value(std::string_view key, std::string_view name);

  // False when the file cannot be read, its folder cannot be made, or it cannot be
  // replaced; the file is then as it was.
  bool set_values(std::string_view key, const std::vector<NamedValue>& values);

  // The text of one value line, `NAME = ...` (for the fault handler's record too).
  std::string value_line(const NamedValue& value);

 private:
  std::optional<std::string> read_all(bool& missing);
  std::optional<SettingValue> parse_value(std::string_view text);

  std::string path_;
  CodePageConverter to_utf8_;
  CodePageConverter to_cp932_;
};

// Where the stores live: $XDG_CONFIG_HOME (else ~/.config) for the user's, each folder
// of $XDG_CONFIG_DIRS (else /etc/xdg) for the machine's, then the installation's own
// <sysconfdir>/xdg, with "zubrik01/settings.ini". The home folder is $HOME, or without
// one (unset, empty or not a full path) the user's in the password database; with
// neither the user has no store (an empty path).
std::string user_settings_path();
// The same from given values (null: not set), the password database's home folder last.
std::string user_settings_path(const char* config_home, const char* home,
                               const char* password_home);

// The file a path stands for: symbolic links at its last name followed (a chain of them
// too) to the file they name, which need not exist yet.
std::string linked_file(std::string path);
std::vector<std::string> machine_settings_paths();

class PosixSettings final : public HostSettings {
 public:
  PosixSettings();

  bool write_user_values(std::string_view key, const std::vector<NamedValue>& values) override;
  std::optional<SettingValue> machine_value(std::string_view key, std::string_view name) override;
  std::optional<SettingValue> user_value(std::string_view key, std::string_view name) override;

 private:
  SettingsFile user_;
  std::deque<SettingsFile> machine_;
};

}  // namespace zubrik::host::posix
