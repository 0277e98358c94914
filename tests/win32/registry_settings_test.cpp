// The settings stores in wine's registry, under a key of the test's own: typed values
// written and read back, texts through code page 932 whatever the ANSI code page is.
#include "host/win32/registry_settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "core/record_names.h"

namespace zubrik::host::win32 {
namespace {

// Takes values through the settings store and the real registry: a test either writes and reads
// through settings_, or does one half with plain registry calls to see or set the stored type. The
// registry outlives the fixture, so all tests share one key, and TearDown deletes it lest a value
// of one test answer a lookup in the next. Tests that call the registry themselves spell the path
// out, and it must match kTestKey.
class RegistrySettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kTestKey);
  }

  static constexpr const wchar_t* kTestKey = L"Software\\Zubrik01UnitTest";
  RegistrySettings settings_{kTestKey};
};

// "独立型", CP932
constexpr std::string_view kStandalone = "\x93\xC6\x97\xA7\x8C^";

TEST_F(RegistrySettingsTest, ValuesComeBackWithTheirTypes) {
  ASSERT_TRUE(settings_.write_user_values("RunTimeError",
                                          {{"MODE", SettingValue::of_text(kStandalone)},
                                           {"LINE", SettingValue::of_number(15)},
                                           {"XCODE", SettingValue::of_number(0xC0000005u)}}));
  EXPECT_EQ(settings_.user_value("RunTimeError", "MODE"), SettingValue::of_text(kStandalone));
  EXPECT_EQ(settings_.user_value("RunTimeError", "LINE"), SettingValue::of_number(15));
  EXPECT_EQ(settings_.user_value("RunTimeError", "XCODE"), SettingValue::of_number(0xC0000005u));
  EXPECT_EQ(settings_.user_value("RunTimeError", "CODE"), std::nullopt);
  // The same key and name in the machine store stay empty, so a user write must not show through
  // there.
  EXPECT_EQ(settings_.machine_value("RunTimeError", "MODE"), std::nullopt);
}

TEST_F(RegistrySettingsTest, TextsAreStoredAsUnicodeRegSz) {
  ASSERT_TRUE(
      settings_.write_user_values("RunTimeError", {{"MODE", SettingValue::of_text(kStandalone)}}));
  wchar_t stored[16] = {};
  DWORD size = sizeof stored;
  DWORD type = 0;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Zubrik01UnitTest\\RunTimeError", L"MODE",
                         RRF_RT_ANY, &type, stored, &size),
            ERROR_SUCCESS);
  // RRF_RT_ANY lets a value of any type through, so the type is checked here and not by the call.
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::wstring(stored), L"\u72EC\u7ACB\u578B");
}

TEST_F(RegistrySettingsTest, AValueOfAnotherTypeIsNotTaken) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Zubrik01UnitTest\\MessageLibrary", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // These bytes would read as the text "C:\", so only the stored type can make the lookup come
  // back empty.
  const BYTE bytes[] = {'C', ':', '\\'};
  RegSetValueExW(key, L"Folder", 0, REG_BINARY, bytes, sizeof bytes);
  RegCloseKey(key);
  EXPECT_EQ(settings_.user_value("MessageLibrary", "Folder"), std::nullopt);
}

}  // namespace
}  // namespace zubrik::host::win32
