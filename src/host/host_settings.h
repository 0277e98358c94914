// The settings stores: a per-user one, where run-time error reports keep their record,
// and a machine-wide one; both hold named values, each a text (CP932) or a 32-bit number,
// under named keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zubrik::host {

struct SettingValue {
  enum class Type : std::uint8_t { text, number };
  Type type = Type::text;
  std::string text;  // CP932
  std::uint32_t number = 0;

  static SettingValue of_text(std::string_view text) { return {Type::text, std::string(text), 0}; }
  static SettingValue of_number(std::uint32_t number) { return {Type::number, {}, number}; }
  friend bool operator==(const SettingValue&, const SettingValue&) = default;
};

struct NamedValue {
  std::string name;
  SettingValue value;
};

class HostSettings {
 public:
  virtual ~HostSettings() = default;

  // Sets the values under `key` of the per-user store, keeping its other values; false
  // when the store cannot be opened or written (nothing is changed then).
  virtual bool write_user_values(std::string_view key, const std::vector<NamedValue>& values) = 0;

  virtual std::optional<SettingValue> machine_value(std::string_view key,
                                                    std::string_view name) = 0;
  virtual std::optional<SettingValue> user_value(std::string_view key, std::string_view name) = 0;
};

}  // namespace zubrik::host
