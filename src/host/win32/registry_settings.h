// The settings stores in the registry: the per-user one under HKEY_CURRENT_USER and the
// machine-wide one under HKEY_LOCAL_MACHINE, each below the program's own key
// (Software\Zubrik01), one subkey per settings key. Texts are REG_SZ (CP932 in the
// program, UTF-16 in the registry), numbers REG_DWORD.
#pragma once

#include <string>

#include "host/host_settings.h"

namespace zubrik::host::win32 {

inline constexpr std::wstring_view kProgramKey = L"Software\\Zubrik01";

class RegistrySettings final : public HostSettings {
 public:
  // `program_key` below both roots; tests use one of their own.
  explicit RegistrySettings(std::wstring program_key = std::wstring(kProgramKey))
      : program_key_(std::move(program_key)) {}

  bool write_user_values(std::string_view key, const std::vector<NamedValue>& values) override;
  std::optional<SettingValue> machine_value(std::string_view key, std::string_view name) override;
  std::optional<SettingValue> user_value(std::string_view key, std::string_view name) override;

  // The full path of a settings key below the roots: Software\Zubrik01\RunTimeError.
  std::wstring key_path(std::string_view key) const;

 private:
  std::wstring program_key_;
};

}  // namespace zubrik::host::win32
