/*
 * Pure checks and rewriting on a channel name's bytes, with no state shared between calls. Device
 * names have to be recognised before the drive rule is applied, because "COM1:" has several
 * letters before its colon and would raise there. The wildcard test is independent of both.
 */
#include "textio/file_name_rules.h"

#include <array>

#include "core/error_numbers.h"
#include "core/run_error.h"

namespace zubrik::textio {

namespace errors = core::errors;

namespace {

constexpr std::array<std::string_view, 11> kDeviceNames{
    "KYBD:", "SCRN:", "LPT0:", "LPT1:", "LPT2:", "LPT3:",
    "COM0:", "COM1:", "COM2:", "COM3:", "COM4:"};

constexpr int kLastDriveNumber = 25;  // Z

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

[[noreturn]] void bad_drive() {
  core::raise_run_error(errors::kInvalidArgument, core::Detail::open_drive_designation);
}

}  // namespace

bool is_device_name(std::string_view name) {
  for (std::string_view device : kDeviceNames) {
    // Equal lengths keep device[i] in range below and rule out longer names such as "LPT1:x".
    if (name.size() != device.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = upper(name[i]) == device[i];
    if (same) return true;
  }
  return false;
}

std::string apply_drive_rule(std::string_view name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return std::string(name);
  const std::string_view before = name.substr(0, colon);

  if (before.size() == 1 && is_letter(before[0])) return std::string(name);

  const bool drive_number = (before.size() == 1 && is_digit(before[0])) ||
                            (before.size() >= 2 && is_digit(before[0]) && is_digit(before[1]));
  if (drive_number) {
    int number = 0;
    // Reading stops at the first non-digit, so "12:x" and "12ab:x" both give "M:x".
    for (std::size_t i = 0; i < before.size() && is_digit(before[i]); ++i) {
      number = number * 10 + (before[i] - '0');
      // Testing after each digit stops a long run before the int can overflow; leading zeros are
      // harmless, "007:" giving "H:".
      if (number > kLastDriveNumber) bad_drive();
    }
    std::string resolved(1, static_cast<char>('A' + number));
    resolved.append(name.substr(colon));
    return resolved;
  }

  // A digit followed by a byte that is not a digit: an ordinary name.
  if (before.size() >= 2 && is_digit(before[0])) return std::string(name);

  // Reached with nothing before the colon (":x") or a non-digit start that is not a lone letter
  // ("AB:x").
  bad_drive();
}

bool has_wildcard(std::string_view name) {
  return name.find_first_of("?*") != std::string_view::npos;
}

}  // namespace zubrik::textio
