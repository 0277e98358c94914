// The output names of a command line's conversion looked at in the memory file system
// (memory_files.h), beside the text half of its host (text_command_line.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_command_line.h"
#include "support/memory_files.h"
#include "support/text_command_line.h"

namespace zubrik::testing {

// Names and texts pass unchanged (the tests' names are ASCII); output names are looked at
// in the memory file system, where each file has an identity of its own from its first
// look until it is removed, another file put at its name, or renamed with it.
class MemoryCommandLine final : public TextCommandLine {
 public:
  explicit MemoryCommandLine(MemoryFiles& files) : files_(files) {}
  host::NameKind name_kind(std::string_view name) override {
    return files_.stored.contains(std::string(name)) ? host::NameKind::regular_file
                                                     : host::NameKind::absent;
  }
  std::optional<host::FileIdentity> identity(std::string_view name, host::LinkFollowing) override {
    if (!files_.stored.contains(std::string(name))) return std::nullopt;
    return host::FileIdentity{1, number_of(std::string(name))};
  }
  std::optional<host::FileIdentity> identity_of_created(host::FileHandle file) override {
    const std::optional<std::string> name = files_.name_of(file);
    if (!name) return std::nullopt;
    return identity(*name, host::LinkFollowing::not_followed);
  }
  std::optional<host::FolderPlace> place(std::string_view) override { return std::nullopt; }
  // ".NAME.zubrik-000001", ".NAME.zubrik-000002", ..., or brief: ".zubrik-000003"
  std::string temporary_name(std::string_view name, host::TemporaryNameForm form) override {
    const std::string count = std::to_string(++temporary_names_);
    const std::string telling =
        form == host::TemporaryNameForm::telling ? "." + std::string(name) : "";
    return telling + ".zubrik-" + std::string(6 - count.size(), '0') + count;
  }
  // A file removed, or replaced by a rename, gives its bytes back to the disk.
  host::HostResult<bool> remove_regular_file(std::string_view name) override {
    give_back(std::string(name));
    files_.stored.erase(std::string(name));
    numbers_.erase(std::string(name));
    return {true};
  }
  host::HostResult<bool> rename_over(std::string_view from, std::string_view to) override {
    const std::string source(from);
    const std::string target(to);
    if (target == refused_rename) return host::HostResult<bool>::refused({5, 13});
    if (!files_.stored.contains(source)) return host::HostResult<bool>::refused({2, 2});
    const std::uint64_t number = number_of(source);
    give_back(target);
    files_.stored[target] = std::move(files_.stored[source]);
    files_.stored.erase(source);
    numbers_.erase(source);
    numbers_[target] = number;
    if (after_rename) after_rename(target);
    return {true};
  }
  host::HostResult<bool> rename_to_free_name(std::string_view from, std::string_view to) override {
    if (files_.stored.contains(std::string(to))) return {false};
    return rename_over(from, to);
  }

  // Another program puts a file of its own at the name (or over the file there).
  void put_another(const std::string& name, std::string bytes) {
    files_.stored[name] = std::move(bytes);
    numbers_[name] = next_number_++;
  }

  // Another program removes the file at the name.
  void remove_by_another(const std::string& name) { remove_regular_file(name); }

  std::function<void(const std::string& renamed_to)> after_rename;
  std::string refused_rename;  // a name whose rename over it is refused

 private:
  std::uint64_t number_of(const std::string& name) {
    const auto [found, added] = numbers_.try_emplace(name, next_number_);
    if (added) ++next_number_;
    return found->second;
  }

  void give_back(const std::string& name) {
    const auto stored = files_.stored.find(name);
    if (stored != files_.stored.end() && files_.disk_room)
      *files_.disk_room += stored->second.size();
  }

  MemoryFiles& files_;
  std::map<std::string, std::uint64_t> numbers_;
  std::uint64_t next_number_ = 1;
  int temporary_names_ = 0;
};

}  // namespace zubrik::testing
