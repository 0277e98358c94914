// In-memory stand-ins for the settings stores, the message library and the process
// services, for tests of the reports and the program start.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "support/memory_files.h"

namespace zubrik::testing {

// Two separate stores, both keyed by the pair of key and value name. write_user_values reaches
// only the user store, so a test that needs machine settings fills machine itself.
class MemorySettings final : public host::HostSettings {
 public:
  bool write_user_values(std::string_view key,
                         const std::vector<host::NamedValue>& values) override {
    // A refused write leaves both the user store and the writes count as they were.
    if (!writable) return false;
    for (const host::NamedValue& value : values) user[{std::string(key), value.name}] = value.value;
    // Counts calls, not values: one call with three values adds 1, and so does a call with an
    // empty list.
    ++writes;
    return true;
  }
  std::optional<host::SettingValue> machine_value(std::string_view key,
                                                  std::string_view name) override {
    return find(machine, key, name);
  }
  std::optional<host::SettingValue> user_value(std::string_view key,
                                               std::string_view name) override {
    return find(user, key, name);
  }

  using Store = std::map<std::pair<std::string, std::string>, host::SettingValue>;
  Store user;
  Store machine;
  bool writable = true;
  int writes = 0;

 private:
  static std::optional<host::SettingValue> find(const Store& store, std::string_view key,
                                                std::string_view name) {
    const auto found = store.find({std::string(key), std::string(name)});
    if (found == store.end()) return std::nullopt;
    return found->second;
  }
};

// Answers from texts by message number alone; the path does not affect the answer and is only
// recorded.
class FakeMessageLibrary final : public host::HostMessageLibrary {
 public:
  std::string_view file_name() const override { return "libzubrik01msg.so"; }
  char path_separator() const override { return '/'; }
  bool is_absolute(std::string_view folder) const override {
    return !folder.empty() && folder[0] == '/';
  }
  std::optional<std::string> text(std::string_view path, std::uint16_t number,
                                  std::size_t size) override {
    // The path and size are noted before the lookup, so a request for an unknown number is still
    // seen. loaded grows with every call, while buffer_size holds the last size only.
    loaded.emplace_back(path);
    buffer_size = size;
    const auto found = texts.find(number);
    if (found == texts.end()) return std::nullopt;
    return found->second;
  }

  std::map<std::uint16_t, std::string> texts;
  std::vector<std::string> loaded;
  std::size_t buffer_size = 0;
};

class FakeProcess final : public host::HostProcess {
 public:
  void suppress_system_error_dialogs() override {}
  std::string program_path() override { return "/opt/zubrik/Zubrik01.exe"; }
  host::WindowOpening open_console_window(std::string_view title) override {
    opened_title = title;
    // The prepared opening is moved out to the caller, so a test sets it before the window is
    // asked for, and again before a further opening.
    return std::move(opening);
  }
  // Nothing is installed: the watch is only kept for the test to look at, and remove_fault_handler
  // puts an empty one back in its place.
  void install_fault_handler(const host::FaultWatch& watch, std::string_view) override {
    fault_watch = watch;
  }
  void remove_fault_handler() override { fault_watch = {}; }
  void reset_floating_point() override {}
  host::LocalTime local_time() override { return clock; }
  void message_box(std::string_view caption, std::string_view text, host::MessageIcon) override {
    boxes.emplace_back(std::string(caption), std::string(text));
  }

  host::WindowOpening opening;
  std::string opened_title;
  host::FaultWatch fault_watch;
  // A fixed time, so text built from it is the same in every run until a test sets another.
  host::LocalTime clock{2002, 7, 5, 9, 3, 7};
  std::vector<std::pair<std::string, std::string>> boxes;
};

// A whole host in memory.
struct FakeHost {
  MemoryFiles files;
  FakeProcess process;
  MemorySettings settings;
  FakeMessageLibrary library;
  // Must stay last: members are initialised in the order of their declaration, and this one is
  // built from the four above.
  host::Host host{files, process, settings, library};
};

}  // namespace zubrik::testing
