// Every fixed text of the program, in one place and one encoding: CP932 bytes, with the
// UTF-8 form beside each. The console's questions and reports, the start-up message boxes,
// the record values, the fault handlers' texts and the Windows window's menu and message
// all come from here. Regenerate a line with tools/cp932-literal;
// tests/core/program_texts_test.cpp checks every one against its UTF-8 form.
#pragma once

#include <string_view>

#include "core/program_version.h"

namespace zubrik::core::texts {

// "ファイル名：(例 L03_62M_47)  "
inline constexpr std::string_view kBaseNamePrompt =
    "\x83t\x83@\x83"
    "C\x83\x8B\x96\xBC\x81"
    "F(\x97\xE1 L03_62M_47)  ";
// "土地利用面積集計項目数([  .htm]にて確認必要)"
inline constexpr std::string_view kItemCountPrompt =
    "\x93y\x92n\x97\x98\x97p\x96\xCA\x90\xCF\x8FW\x8Cv\x8D\x80\x96\xDA\x90\x94([  "
    ".htm]\x82\xC9\x82\xC4\x8Am\x94"
    "F\x95K\x97v)";
// "処理終了 "
inline constexpr std::string_view kClosingPrompt = "\x8F\x88\x97\x9D\x8FI\x97\xB9 ";
// "? "
inline constexpr std::string_view kQuestionMark = "? ";
// "もう一度入力してください"
inline constexpr std::string_view kRetryMessage =
    "\x82\xE0\x82\xA4\x88\xEA\x93x\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";
// ".txt ファイルオープン"
inline constexpr std::string_view kOpeningInput =
    ".txt \x83t\x83@\x83"
    "C\x83\x8B\x83I\x81[\x83v\x83\x93";
// "mif/mid ファイル準備"
inline constexpr std::string_view kPreparingLayers =
    "mif/mid \x83t\x83@\x83"
    "C\x83\x8B\x8F\x80\x94\xF5";
// "ファイル処理中"
inline constexpr std::string_view kProcessing =
    "\x83t\x83@\x83"
    "C\x83\x8B\x8F\x88\x97\x9D\x92\x86";
// "行"
inline constexpr std::string_view kLineMark = "\x8Ds";
// "エラー"
inline constexpr std::string_view kErrorMark = "\x83G\x83\x89\x81[";
// "\r\n任意のキーを押してください"
inline constexpr std::string_view kWaitLine =
    "\x0D\x0A\x94"
    "C\x88\xD3\x82\xCC\x83L\x81[\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";

// "\r\n中断しました"
inline constexpr std::string_view kBreakMark =
    "\x0D\x0A\x92\x86\x92"
    "f\x82\xB5\x82\xDC\x82\xB5\x82\xBD";

// "独立型"
inline constexpr std::string_view kStandaloneMode = "\x93\xC6\x97\xA7\x8C^";
// "ウィンドウをオープンできません"
inline constexpr std::string_view kCannotOpenWindow =
    "\x83"
    "E\x83"
    "B\x83\x93\x83h\x83"
    "E\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
// "メモリが足りません"
inline constexpr std::string_view kNotEnoughMemory =
    "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1";

// "続行不可能なエラーが発生しました ": the fault text, before the module name
inline constexpr std::string_view kFaultTextStart =
    "\x91\xB1\x8Ds\x95s\x89\xC2\x94\x5C\x82\xC8\x83G\x83\x89\x81["
    "\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5"
    "\x82\xBD ";
// "(モジュール名不明)": the module name while no module is current
inline constexpr std::string_view kUnknownModule =
    "(\x83\x82\x83W\x83\x85\x81[\x83\x8B\x96\xBC\x95s\x96\xBE)";

// The Windows window's copy commands in its system menu, and their refusal.
// "コピー(&Y)"
inline constexpr std::string_view kCopyMenu = "\x83R\x83s\x81[(&Y)";
// "テキスト(&T)"
inline constexpr std::string_view kCopyTextItem =
    "\x83"
    "e\x83L\x83X\x83g(&T)";
// "テキスト/グラフィック(&M)"
inline constexpr std::string_view kCopyPictureItem =
    "\x83"
    "e\x83L\x83X\x83g/\x83O\x83\x89\x83t\x83"
    "B\x83"
    "b\x83N(&M)";
// "クリップボードをオープンできません"
inline constexpr std::string_view kClipboardNotOpened =
    "\x83N\x83\x8A\x83"
    "b\x83v\x83{\x81[\x83h\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";

inline constexpr std::string_view kModuleName = "Zubrik01";
// The program's version text, kept in the error and fault records (RTL, XRTL): the
// project's version, so that a record tells which build made it.
inline constexpr std::string_view kVersionText = "Zubrik01 " ZUBRIK_PROJECT_VERSION;

}  // namespace zubrik::core::texts
