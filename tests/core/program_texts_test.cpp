// The program's fixed texts are CP932 bytes in the source; each must be exactly the CP932
// form of its Japanese text.
#include "core/program_texts.h"

#include <gtest/gtest.h>

#include "host/posix/code_page.h"

namespace zubrik::core {
namespace {

// A constant is checked only if it has a row here, so a new text needs its own row with the
// Japanese written out in UTF-8.
TEST(ProgramTexts, AreTheCP932FormsOfTheirTexts) {
  const struct {
    // The comparison covers length as well as bytes, so trailing spaces count: kBaseNamePrompt
    // must end with two.
    std::string_view cp932;
    const char* utf8;
  } texts_and_forms[] = {
      {texts::kBaseNamePrompt, "ファイル名：(例 L03_62M_47)  "},
      {texts::kItemCountPrompt, "土地利用面積集計項目数([  .htm]にて確認必要)"},
      {texts::kClosingPrompt, "処理終了 "},
      {texts::kQuestionMark, "? "},
      {texts::kRetryMessage, "もう一度入力してください"},
      {texts::kOpeningInput, ".txt ファイルオープン"},
      {texts::kPreparingLayers, "mif/mid ファイル準備"},
      {texts::kProcessing, "ファイル処理中"},
      {texts::kLineMark, "行"},
      {texts::kErrorMark, "エラー"},
      {texts::kWaitLine, "\r\n任意のキーを押してください"},
      {texts::kBreakMark, "\r\n中断しました"},
      {texts::kStandaloneMode, "独立型"},
      {texts::kCannotOpenWindow, "ウィンドウをオープンできません"},
      {texts::kNotEnoughMemory, "メモリが足りません"},
      {texts::kFaultTextStart, "続行不可能なエラーが発生しました "},
      {texts::kUnknownModule, "(モジュール名不明)"},
      {texts::kCopyMenu, "コピー(&Y)"},
      {texts::kCopyTextItem, "テキスト(&T)"},
      {texts::kCopyPictureItem, "テキスト/グラフィック(&M)"},
      {texts::kClipboardNotOpened, "クリップボードをオープンできません"},
      {texts::kModuleName, "Zubrik01"},
      {texts::kVersionText, "Zubrik01 " ZUBRIK_PROJECT_VERSION},
  };
  // The target encoding comes first, then the source; one converter serves every row.
  host::posix::CodePageConverter to_cp932("CP932", "UTF-8");
  for (const auto& t : texts_and_forms) {
    // A conversion without a result becomes a lone "?", which matches no row's text, since
    // kQuestionMark's has a space after it. The UTF-8 form names the failing row.
    EXPECT_EQ(to_cp932.convert(t.utf8).value_or("?"), t.cp932) << t.utf8;
  }
}

}  // namespace
}  // namespace zubrik::core
