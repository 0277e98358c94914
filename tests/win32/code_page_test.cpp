// The program's path in CP932: every character that has no CP932 form becomes "?", one
// for each UTF-16 unit, exactly as a typed character does, and the rest stays as it is.
#include "host/win32/code_page.h"

#include <gtest/gtest.h>

#include "host/win32/key_translation.h"

namespace zubrik::host::win32 {
namespace {

TEST(CodePage, ACharacterWithoutACp932FormBecomesAQuestionMarkAsWhenTyped) {
  const struct {
    std::wstring text;
    std::string bytes;
  } cases[] = {
      {L"", ""},
      {L"C:\\w\u00E9\\Zubrik01.exe", "C:\\w?\\Zubrik01.exe"},
      {L"C:\\\u8868\u793A.exe", "C:\\\x95\x5C\x8E\xA6.exe"},  // 表示.exe
      {L"\u30BD\u00E9\uFF71", "\x83\x5C?\xB1"},               // ソéｱ
      {L"\U0001F600", "??"},                                  // two units, two marks
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp932_from_wide_replacing(c.text), c.bytes) << c.bytes;
    std::string typed;
    for (const wchar_t unit : c.text) typed += key_codes_of_character(unit);
    EXPECT_EQ(typed, c.bytes) << c.bytes;
  }
}

}  // namespace
}  // namespace zubrik::host::win32
