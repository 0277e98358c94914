// The text half of a command line's host for unit tests: arguments and texts pass
// unchanged (the tests' names are ASCII or UTF-8), characters are divided as UTF-8, and
// standard output goes nowhere. A test's fake adds what its names reach.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_command_line.h"
#include "host/posix/locale_characters.h"

namespace zubrik::testing {

class TextCommandLine : public host::HostCommandLine {
 public:
  std::optional<std::string> program_text(std::string_view argument) override {
    return std::string(argument);
  }
  std::string locale_text(std::string_view text) override { return std::string(text); }
  std::vector<host::LocaleCharacter> locale_characters(std::string_view text) override {
    return utf8_.divide(text);
  }
  void write_standard_output(std::string_view) override {}
  std::optional<std::string> file_system_name(std::string_view name) override {
    return std::string(name);
  }
  host::ModuleEntry load_module(std::string_view, std::string_view) override { return {}; }

 private:
  host::posix::LocaleCharacters utf8_{"UTF-8"};
};

}  // namespace zubrik::testing
