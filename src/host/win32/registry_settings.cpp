/*
 * Keeps named settings as registry values below one program key: writes go to the current user's
 * root, reads to that or the machine's. Each call opens its key with just the access it needs and
 * closes it on return, so no handle is held between calls. Texts change between CP932 and UTF-16
 * on the way in and out, while numbers are stored as they are.
 */
#include "host/win32/registry_settings.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "host/win32/code_page.h"

namespace zubrik::host::win32 {
namespace {

// An open registry key, closed when it goes.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  // Opens the key, or makes it together with missing parents. Use one object for one key: a second
  // success would overwrite key_ and leave the first handle open.
  bool create(HKEY root, const std::wstring& path) {
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_,
                           nullptr) == ERROR_SUCCESS;
  }
  bool open(HKEY root, const std::wstring& path) {
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &key_) == ERROR_SUCCESS;
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Value names are ASCII (record_names.h); the ANSI code page never enters.
std::wstring wide_name(std::string_view name) { return std::wstring(name.begin(), name.end()); }

bool set_value(HKEY key, const NamedValue& value) {
  const std::wstring name = wide_name(value.name);
  if (value.value.type == SettingValue::Type::number) {
    const DWORD number = value.value.number;
    return RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                          sizeof number) == ERROR_SUCCESS;
  }
  const std::wstring text = wide_from_cp932_shown(value.value.text);
  // The size of a REG_SZ is in bytes and includes the final null: a text of 3 units is stored as
  // (3 + 1) * 2 = 8 bytes.
  return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

std::optional<SettingValue> query_value(HKEY root, const std::wstring& path,
                                        std::string_view name) {
  OpenKey key;
  if (!key.open(root, path)) return std::nullopt;
  const std::wstring wide = wide_name(name);
  DWORD type = 0;
  DWORD size = 0;
  // Without a buffer this call only reports the type and the size in bytes; a missing value
  // already ends here.
  if (RegQueryValueExW(key.get(), wide.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The extra room keeps the buffer from being empty for a value of size 0. A value that grows
  // between the two calls makes the second one fail and counts as missing.
  std::vector<BYTE> data(size + sizeof(wchar_t), 0);
  if (RegQueryValueExW(key.get(), wide.c_str(), nullptr, &type, data.data(), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD number = 0;
    std::memcpy(&number, data.data(), sizeof number);
    return SettingValue::of_number(number);
  }
  if (type == REG_SZ) {
    // The registry does not promise a final null, so the length comes from the size and the nulls
    // are taken off afterwards: 8 bytes give 4 units, and 3 remain once the null is gone.
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    // A text with no CP932 form cannot name anything the program could use.
    const std::optional<std::string> bytes = cp932_from_wide(text);
    if (!bytes) return std::nullopt;
    return SettingValue::of_text(*bytes);
  }
  // The stores hold only texts and 32-bit numbers; a value of any other type is not one
  // of the program's and counts as missing.
  return std::nullopt;
}

}  // namespace

std::wstring RegistrySettings::key_path(std::string_view key) const {
  return program_key_ + L"\\" + wide_name(key);
}

bool RegistrySettings::write_user_values(std::string_view key,
                                         const std::vector<NamedValue>& values) {
  OpenKey opened;
  if (!opened.create(HKEY_CURRENT_USER, key_path(key))) return false;
  bool all = true;
  // The call stands before "&& all" so that one failed value does not keep the later ones from
  // being written; the other way round, the first failure would skip the rest.
  for (const NamedValue& value : values) all = set_value(opened.get(), value) && all;
  return all;
}

std::optional<SettingValue> RegistrySettings::machine_value(std::string_view key,
                                                            std::string_view name) {
  return query_value(HKEY_LOCAL_MACHINE, key_path(key), name);
}

std::optional<SettingValue> RegistrySettings::user_value(std::string_view key,
                                                         std::string_view name) {
  return query_value(HKEY_CURRENT_USER, key_path(key), name);
}

}  // namespace zubrik::host::win32
