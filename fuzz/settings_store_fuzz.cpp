// Fuzz target: the settings store reader and writer, against their rules.
//
// The input makes what stands at the store's name: a regular file of any text (its
// bytes repeated up to past the 64 KiB bound, or a sparse file of up to 50 MB), the same
// reached through a symbolic link (full or relative), a link to a file not there yet,
// nothing at all, a FIFO, a link to /dev/zero, a folder. Then a key and a few values,
// texts of any CP932 bytes and numbers, are written and read again.
//
// Checked:
//   - the heap the store takes while it reads and writes never passes a bound of a few
//     times its 64 KiB (a 50 MB store, /dev/zero, many short lines included);
//   - nothing is read from, or written over, what is not a regular file of at most
//     64 KiB: every value is none, the write is refused, and it is left as it was (a
//     FIFO never waits: the run's time limit would say so);
//   - on a store, every value written reads back as written, through a new reader too;
//     the write is refused only when the result would pass the bound, and then leaves
//     the store as it was; a link stays a link, its file getting the record;
//   - no file of the writer's own is ever left beside the store.
#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/posix/settings_file.h"
#include "shown_bytes.h"

namespace {

using zubrik::host::NamedValue;
using zubrik::host::SettingValue;
using zubrik::host::posix::kLargestStore;
using zubrik::host::posix::SettingsFile;

constexpr std::size_t kHeapBound = 5 * kLargestStore;

/* ==== the heap taken while the store works ==== */

bool tracking = false;
long long live = 0;
long long peak = 0;

void on_malloc(const volatile void*, std::size_t size) {
  if (!tracking) return;
  live += static_cast<long long>(size);
  if (live > peak) peak = live;
}
void on_free(const volatile void* pointer) {
  if (!tracking || pointer == nullptr) return;
  live -= static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(pointer)));
}

/* ==== the folder the store lives in ==== */

std::string folder;       // made once
std::string store_path;   // folder/zubrik01/settings.ini
std::string target_path;  // folder/target.ini, what a link names

void remove_everything() {
  for (const std::string& path : {store_path, target_path}) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());
    }
  }
}

// The names in the store's folder and the folder above it, but their own.
std::vector<std::string> strays() {
  std::vector<std::string> names;
  for (const std::string& where : {folder, folder + "/zubrik01"}) {
    DIR* directory = opendir(where.c_str());
    if (directory == nullptr) continue;
    while (const dirent* entry = readdir(directory)) {
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || name == "zubrik01" || name == "settings.ini" ||
          name == "target.ini") {
        continue;
      }
      names.push_back(where + "/" + name);
    }
    closedir(directory);
  }
  return names;
}

std::optional<std::string> file_text(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return std::nullopt;
  struct stat status;
  std::optional<std::string> text;
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      status.st_size <= static_cast<off_t>(2 * kLargestStore)) {
    text.emplace();
    char buffer[8192];
    ssize_t got;
    while ((got = ::read(descriptor, buffer, sizeof buffer)) > 0)
      text->append(buffer, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return text;
}

void write_text(const std::string& path, const std::string& text) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) std::abort();
  if (::write(descriptor, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    std::abort();
  ::close(descriptor);
}

/* ==== what stands at the store's name ==== */

enum class Stand {
  file,
  linked_file,
  relative_link,
  new_through_link,
  nothing,
  large_file,
  fifo,
  zero_device,
  folder_at_name
};

struct Before {
  Stand stand = Stand::nothing;
  std::optional<std::string> text;  // of a store, or of what a link names
  mode_t type = 0;
  off_t size = 0;
};

Before make_stand(FuzzedDataProvider& in, Stand stand) {
  Before before;
  before.stand = stand;
  const std::string piece = in.ConsumeRandomLengthString(512);
  const std::size_t repeats = piece.empty() ? 1
                                            : in.ConsumeIntegralInRange<std::size_t>(
                                                  1, (kLargestStore + 300) / piece.size());
  std::string text;
  for (std::size_t i = 0; i < repeats; ++i) text += piece;
  switch (stand) {
    case Stand::file: write_text(store_path, text); break;
    case Stand::linked_file:
      write_text(target_path, text);
      if (symlink(target_path.c_str(), store_path.c_str()) != 0) std::abort();
      break;
    case Stand::relative_link:
      write_text(target_path, text);
      if (symlink("../target.ini", store_path.c_str()) != 0) std::abort();
      break;
    case Stand::new_through_link:
      if (symlink("../target.ini", store_path.c_str()) != 0) std::abort();
      text.clear();
      break;
    case Stand::nothing: text.clear(); break;
    case Stand::large_file:
      write_text(store_path, text);
      if (::truncate(store_path.c_str(),
                     in.ConsumeIntegralInRange<off_t>(kLargestStore + 1, 50 << 20)) != 0)
        std::abort();
      break;
    case Stand::fifo:
      if (mkfifo(store_path.c_str(), 0600) != 0) std::abort();
      break;
    case Stand::zero_device:
      if (symlink("/dev/zero", store_path.c_str()) != 0) std::abort();
      break;
    case Stand::folder_at_name:
      if (mkdir(store_path.c_str(), 0755) != 0) std::abort();
      break;
  }
  const bool a_store = stand == Stand::file || stand == Stand::linked_file ||
                       stand == Stand::relative_link || stand == Stand::new_through_link ||
                       stand == Stand::nothing;
  if (a_store) before.text = text;
  struct stat status;
  if (lstat(store_path.c_str(), &status) == 0) {
    before.type = status.st_mode & S_IFMT;
    before.size = status.st_size;
  }
  return before;
}

/* ==== values ==== */

std::string name_from(FuzzedDataProvider& in, const char* alphabet, std::size_t longest) {
  const std::size_t letters = std::strlen(alphabet);
  std::string name;
  const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(1, longest);
  for (std::size_t i = 0; i < length; ++i)
    name += alphabet[in.ConsumeIntegralInRange<std::size_t>(0, letters - 1)];
  return name;
}

std::vector<NamedValue> values_from(FuzzedDataProvider& in) {
  std::vector<NamedValue> values;
  const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(1, 4);
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = name_from(in, "ABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789", 8);
    bool taken = false;
    for (const NamedValue& value : values) taken = taken || value.name == name;
    if (taken) continue;  // one value per name
    if (in.ConsumeBool()) {
      values.push_back({name, SettingValue::of_number(in.ConsumeIntegral<std::uint32_t>())});
    } else {
      values.push_back({name, SettingValue::of_text(in.ConsumeRandomLengthString(64))});
    }
  }
  return values;
}

using zubrik::fuzz::shown;

[[noreturn]] void fail(const char* what, Stand stand, const std::string& detail = "") {
  std::fprintf(stderr, "settings store: %s (what stands: %d) %s\n", what, static_cast<int>(stand),
               detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In memory where there is a tmpfs: the writer's fsync then costs nothing.
  char in_memory[] = "/dev/shm/settings-store-fuzz-XXXXXX";
  char on_disk[] = "/tmp/settings-store-fuzz-XXXXXX";
  char* pattern = mkdtemp(in_memory) != nullptr ? in_memory : mkdtemp(on_disk);
  if (pattern == nullptr) std::abort();
  folder = pattern;
  if (mkdir((folder + "/zubrik01").c_str(), 0755) != 0) std::abort();
  store_path = folder + "/zubrik01/settings.ini";
  target_path = folder + "/target.ini";
  std::atexit([] {
    remove_everything();
    rmdir((folder + "/zubrik01").c_str());
    rmdir(folder.c_str());
  });
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  // The converters' modules are loaded once, before anything is measured.
  SettingsFile warm_up(store_path);
  (void)warm_up.value("K", "A");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  remove_everything();
  const auto stand = static_cast<Stand>(in.ConsumeIntegralInRange(0, 8));
  const std::string key = name_from(in, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 12);
  const std::vector<NamedValue> values = values_from(in);
  const Before before = make_stand(in, stand);

  live = 0;
  peak = 0;
  tracking = true;
  std::vector<std::optional<SettingValue>> read_before, read_after, read_anew;
  bool written = false;
  std::size_t largest_result = 0;
  {
    SettingsFile store(store_path);
    for (const NamedValue& value : values) read_before.push_back(store.value(key, value.name));
    // At most the store again with one more section: its text, a line end, the key's
    // line and one line per value.
    largest_result = (before.text ? before.text->size() : 0) + 1 + key.size() + 3;
    for (const NamedValue& value : values) largest_result += store.value_line(value).size() + 1;
    written = store.set_values(key, values);
    for (const NamedValue& value : values) read_after.push_back(store.value(key, value.name));
  }
  {
    SettingsFile store(store_path);
    for (const NamedValue& value : values) read_anew.push_back(store.value(key, value.name));
  }
  tracking = false;
  if (peak > static_cast<long long>(kHeapBound))
    fail("the store took more heap than its bound", stand, std::to_string(peak) + " bytes");

  const std::vector<std::string> left = strays();
  if (!left.empty()) fail("a file left beside the store", stand, left.front());

  const bool a_store = before.text && before.text->size() <= kLargestStore;
  if (!a_store) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (read_before[i] || read_after[i]) fail("a value read from what is no store", stand);
    }
    if (written) fail("a record written over what is no store", stand);
    struct stat status;
    if (lstat(store_path.c_str(), &status) != 0 || (status.st_mode & S_IFMT) != before.type ||
        status.st_size != before.size) {
      fail("what is no store was changed", stand);
    }
    if (before.text && file_text(store_path) != before.text)
      fail("a large store was changed", stand);
    return 0;
  }

  const std::string& file =
      stand == Stand::file || stand == Stand::nothing ? store_path : target_path;
  if (!written) {
    if (largest_result <= kLargestStore) fail("a write refused that fits the bound", stand);
    const std::optional<std::string> now = file_text(file);
    if (before.text->empty() ? now && !now->empty() : now != before.text)
      fail("a refused write changed the store", stand);
    return 0;
  }
  if (stand == Stand::linked_file || stand == Stand::relative_link ||
      stand == Stand::new_through_link) {
    struct stat status;
    if (lstat(store_path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
      fail("the link at the store's name was replaced", stand);
  }
  const std::optional<std::string> now = file_text(file);
  if (!now || now->size() > kLargestStore) fail("the store written past its bound", stand);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::optional<SettingValue>& back = read_after[i];
    if (back != values[i].value || read_anew[i] != values[i].value) {
      const std::string was = values[i].value.type == SettingValue::Type::number
                                  ? std::to_string(values[i].value.number)
                                  : shown(values[i].value.text);
      const std::string came = !back ? "nothing"
                               : back->type == SettingValue::Type::number
                                   ? std::to_string(back->number)
                                   : shown(back->text);
      fail("a value does not read back", stand,
           values[i].name + ": wrote [" + was + "], read [" + came + "] in\n" + shown(*now));
    }
  }
  return 0;
}
