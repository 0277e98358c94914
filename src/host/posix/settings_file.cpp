#include "host/posix/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>

#include "core/cp932.h"
#include "host/posix/write_all.h"

namespace zubrik::host::posix {
namespace {

constexpr std::string_view kStoreFile = "zubrik01/settings.ini";

std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// "[Key]" gives "Key"; anything else nothing.
std::optional<std::string_view> section_name(std::string_view line) {
  const std::string_view text = trimmed(line);
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  return text.substr(1, text.size() - 2);
}

// "NAME = ..." gives "NAME".
std::optional<std::string_view> value_name(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || section_name(line)) return std::nullopt;
  const std::string_view name = trimmed(line.substr(0, equals));
  if (name.empty() || name.front() == '#') return std::nullopt;
  return name;
}

// Calls `each` with every line of the content, without its LF; taken one at a time, so
// that a store of many short lines costs no memory beyond its text.
template <typename Each>
void for_each_line(std::string_view content, Each each) {
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    each(content.substr(0, end));
    if (end == std::string_view::npos) break;
    content.remove_prefix(end + 1);
  }
}

bool make_folders(const std::string& file_path) {
  for (std::size_t slash = file_path.find('/', 1); slash != std::string::npos;
       slash = file_path.find('/', slash + 1)) {
    const std::string folder = file_path.substr(0, slash);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
    struct stat status;
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  }
  return true;
}

// The installation's own machine-wide folder, <sysconfdir>/xdg, named by the build: a full
// path, or one relative to the program's folder when it lies inside the install prefix,
// so that an installed tree finds its store wherever it was installed. Empty: none.
std::string installed_config_folder() {
#ifdef ZUBRIK_INSTALLED_CONFIG_FOLDER
  const std::string_view folder = ZUBRIK_INSTALLED_CONFIG_FOLDER;
  if (folder.empty() || folder.front() == '/') return std::string(folder);
  char program[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return {};
  const std::string_view path(program, static_cast<std::size_t>(length));
  return std::string(path.substr(0, path.rfind('/') + 1)) + std::string(folder);
#else
  return {};
#endif
}

}  // namespace

SettingsFile::SettingsFile(std::string path)
    : path_(std::move(path)), to_utf8_("UTF-8", "CP932"), to_cp932_("CP932", "UTF-8") {}

// The store's text; "" with `missing` when there is no file at its name; nothing when what
// is there is no store (see the header) or cannot be read.
std::optional<std::string> SettingsFile::read_all(bool& missing) {
  missing = false;
  if (path_.empty()) return std::nullopt;
  // Without waiting: opening a FIFO for reading would wait for a writer.
  const int descriptor = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) {
    missing = errno == ENOENT;
    return missing ? std::optional<std::string>("") : std::nullopt;
  }
  struct stat status;
  std::optional<std::string> content;
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::uintmax_t>(status.st_size) <= kLargestStore) {
    // One byte more than fstat said, so that a file grown since shows (and is taken only
    // while it stays within the bound).
    std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t stored = 0;
    ssize_t got = 0;
    while (stored <= kLargestStore &&
           ((got = ::read(descriptor, bytes.data() + stored, bytes.size() - stored)) > 0 ||
            (got < 0 && errno == EINTR))) {
      if (got > 0) stored += static_cast<std::size_t>(got);
      if (stored == bytes.size() && stored <= kLargestStore) bytes.resize(kLargestStore + 1);
    }
    if (got >= 0 && stored <= kLargestStore) {
      bytes.resize(stored);
      content = std::move(bytes);
    }
  }
  ::close(descriptor);
  return content;
}

std::string SettingsFile::value_line(const NamedValue& value) {
  std::string line = value.name + " = ";
  if (value.value.type == SettingValue::Type::number)
    return line + std::to_string(value.value.number);
  line += '"';
  for (std::size_t i = 0; i < value.value.text.size();) {
    const auto byte = static_cast<unsigned char>(value.value.text[i]);
    const std::size_t length = core::character_length(value.value.text, i);
    const std::string_view character(value.value.text.data() + i, length);
    i += length;
    if (character == "\"" || character == "\\") {
      line += '\\';
      line += character;
    } else if (byte >= 0x20 && byte < 0x7F) {
      line += character;
    } else if (const std::optional<std::string> utf8 = to_utf8_.convert(character);
               utf8 && byte >= 0x80 &&
               to_cp932_.convert(*utf8) == std::optional(std::string(character))) {
      // In UTF-8 only when it reads back as these bytes: a code CP932 has twice (NEC's
      // selection of IBM's extension) is kept as its bytes.
      line += *utf8;
    } else {
      for (const char c : character) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto b = static_cast<unsigned char>(c);
        line += "\\x";
        line += kHex[b >> 4];
        line += kHex[b & 15];
      }
    }
  }
  return line + '"';
}

std::optional<SettingValue> SettingsFile::parse_value(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  if (text.front() != '"') {
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return SettingValue::of_number(number);
  }
  if (text.size() < 2 || text.back() != '"') return std::nullopt;
  text = text.substr(1, text.size() - 2);
  std::string cp932;
  std::string utf8;  // a run of UTF-8 waiting to be converted
  auto flush = [&]() -> bool {
    if (utf8.empty()) return true;
    const std::optional<std::string> converted = to_cp932_.convert(utf8);
    utf8.clear();
    if (!converted) return false;
    cp932 += *converted;
    return true;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      utf8 += text[i++];
      continue;
    }
    const char escaped = text[i + 1];
    if (escaped != 'x') {  // an escaped quote or backslash
      utf8 += escaped;
      i += 2;
      continue;
    }
    unsigned byte = 0;
    const std::string_view digits = text.substr(i + 2, 2);
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), byte, 16);
    if (digits.size() != 2 || error != std::errc() || end != digits.data() + 2) return std::nullopt;
    if (!flush()) return std::nullopt;
    cp932 += static_cast<char>(byte);
    i += 4;
  }
  if (!flush()) return std::nullopt;
  return SettingValue::of_text(cp932);
}

std::optional<SettingValue> SettingsFile::value(std::string_view key, std::string_view name) {
  bool missing = false;
  const std::optional<std::string> content = read_all(missing);
  if (!content) return std::nullopt;
  bool in_key = false;
  std::optional<std::string_view> found;
  for_each_line(*content, [&](std::string_view line) {
    if (found) return;
    if (const auto section = section_name(line)) {
      in_key = *section == key;
    } else if (const auto line_name = value_name(line); in_key && line_name && *line_name == name) {
      found = line.substr(line.find('=') + 1);
    }
  });
  return found ? parse_value(*found) : std::nullopt;
}

bool SettingsFile::set_values(std::string_view key, const std::vector<NamedValue>& values) {
  bool missing = false;
  const std::optional<std::string> content = read_all(missing);
  if (!content) return false;

  // The file again, with the key's lines of these names replaced and the rest added at
  // the end of the key's section (a new section when the key is not there yet). Room for
  // all of it at once, so that the text is never held twice while it grows.
  std::vector<std::string> lines;
  std::size_t room = content->size() + key.size() + 4;
  for (const NamedValue& value : values) {
    lines.push_back(value_line(value) + "\n");
    room += lines.back().size();
  }
  std::string updated;
  updated.reserve(room);
  std::vector<bool> written(values.size(), false);
  auto add_remaining = [&] {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!written[i]) updated += lines[i];
      written[i] = true;
    }
  };
  bool in_key = false;
  bool key_seen = false;
  for_each_line(*content, [&](std::string_view line) {
    if (const auto section = section_name(line)) {
      if (in_key) add_remaining();
      in_key = *section == key;
      key_seen = key_seen || in_key;
    } else if (const auto name = value_name(line); in_key && name) {
      bool replaced = false;
      for (std::size_t i = 0; i < values.size() && !replaced; ++i) {
        if (values[i].name != *name) continue;
        if (!written[i]) updated += lines[i];
        written[i] = true;
        replaced = true;
      }
      if (replaced) return;
    }
    updated += line;
    updated += '\n';
  });
  if (in_key) add_remaining();
  if (!key_seen) {
    if (!updated.empty() && updated.back() != '\n') updated += '\n';
    updated += "[" + std::string(key) + "]\n";
    add_remaining();
  }

  if (updated.size() > kLargestStore) return false;  // it could not be read back

  // Through a link at the store's name, the file it names is replaced, not the link.
  const std::string target = linked_file(path_);
  if (missing && !make_folders(target)) return false;
  const std::string temporary = target + ".new-" + std::to_string(getpid());
  const int descriptor =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (descriptor < 0) return false;
  const bool complete = write_all(descriptor, updated) && fsync(descriptor) == 0;
  ::close(descriptor);
  if (!complete || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::string linked_file(std::string path) {
  constexpr int kMostLinks = 40;  // as the system's own limit: a loop ends somewhere
  for (int link = 0; link < kMostLinks; ++link) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return path;
    std::string named(target, static_cast<std::size_t>(length));
    path = named.front() == '/' ? named : path.substr(0, path.rfind('/') + 1) + named;
  }
  return path;
}

std::string user_settings_path(const char* config_home, const char* home,
                               const char* password_home) {
  const auto full_path = [](const char* folder) { return folder != nullptr && folder[0] == '/'; };
  if (full_path(config_home)) return std::string(config_home) + "/" + std::string(kStoreFile);
  const char* folder = full_path(home) ? home : full_path(password_home) ? password_home : nullptr;
  if (folder == nullptr) return {};  // no home folder: no record is kept
  return std::string(folder) + "/.config/" + std::string(kStoreFile);
}

std::string user_settings_path() {
  const char* home = std::getenv("HOME");
  std::string password_home;
  if (home == nullptr || home[0] != '/') {
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
      password_home = found->pw_dir;
    }
  }
  return user_settings_path(std::getenv("XDG_CONFIG_HOME"), home, password_home.c_str());
}

std::vector<std::string> machine_settings_paths() {
  const char* value = std::getenv("XDG_CONFIG_DIRS");
  std::string_view folders = value != nullptr && value[0] != '\0' ? value : "/etc/xdg";
  std::vector<std::string> paths;
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    if (!folder.empty() && folder.front() == '/')
      paths.push_back(std::string(folder) + "/" + std::string(kStoreFile));
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  if (const std::string installed = installed_config_folder(); !installed.empty()) {
    const std::string path = installed + "/" + std::string(kStoreFile);
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  }
  return paths;
}

PosixSettings::PosixSettings() : user_(user_settings_path()) {
  for (const std::string& path : machine_settings_paths()) machine_.emplace_back(path);
}

bool PosixSettings::write_user_values(std::string_view key, const std::vector<NamedValue>& values) {
  return user_.set_values(key, values);
}

std::optional<SettingValue> PosixSettings::machine_value(std::string_view key,
                                                         std::string_view name) {
  for (SettingsFile& store : machine_) {
    if (std::optional<SettingValue> value = store.value(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<SettingValue> PosixSettings::user_value(std::string_view key, std::string_view name) {
  return user_.value(key, name);
}

}  // namespace zubrik::host::posix
