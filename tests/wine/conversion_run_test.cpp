// Whole runs of Zubrik01.exe in its window: a conversion with the same bytes as the POSIX
// build's, the reports of a missing and of a held input with their error records, a
// break, the window closed while a question waits, and the last-resort fault handler.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "wine_desktop.h"

namespace zubrik::wine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kBaseNameRow = "ファイル名：(例 L03_62M_47)  ? ";
const std::string kItemCountPrompt = "土地利用面積集計項目数([  .htm]にて確認必要)? ";
const std::string kClosingRow = "処理終了 ?";
const std::string kWaitRow = "任意のキーを押してください";
const std::vector<std::string> kLayerFiles{"L03_62M_47.mif", "L03_62M_47.mid", "L03_62M_47_2.mif",
                                           "L03_62M_47_2.mid"};

bool ends_with(const std::vector<std::string>& rows, const std::vector<std::string>& tail) {
  return rows.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), rows.rbegin());
}

// The same conversion through the POSIX build's pipe window.
fs::path posix_outputs() {
  const fs::path folder = WineDesktop::scratch() / "posix-reference";
  if (fs::exists(folder / kLayerFiles.back())) return folder;
  fs::create_directories(folder);
  fs::copy_file(fs::path(ZUBRIK_SAMPLES) / "L03_62M_47.txt", folder / "L03_62M_47.txt",
                fs::copy_options::overwrite_existing);
  run_command({"sh", "-c",
               "cd '" + folder.string() +
                   "' && printf 'L03_62M_47\\n15\\n\\n' | XDG_CONFIG_HOME=. '" + ZUBRIK_BINARY +
                   "' >/dev/null"});
  return folder;
}

// Answers both questions; the base name as given.
void answer_questions(ProgramSession& session, std::string_view base_name) {
  session.wait_for_row(kBaseNameRow.substr(0, kBaseNameRow.size() - 1));
  session.type(base_name);
  session.keys({"Return"});
  session.wait_for_row(kItemCountPrompt.substr(0, kItemCountPrompt.size() - 1));
  session.type("15");
  session.keys({"Return"});
}

TEST(ConversionRun, TheSampleComesOutAsFromThePosixBuild) {
  ZUBRIK_NEED_WINE_DESKTOP();
  ProgramSession session;
  session.put_sample();
  session.start();
  session.wait_for_row(kBaseNameRow.substr(0, kBaseNameRow.size() - 1));
  session.type("L03_62M_47");
  session.keys({"Return"});
  // A rejected item count, and the question again on the next row.
  session.type("abc");
  session.keys({"Return"});
  session.wait_for_screen([](const std::vector<std::string>& rows) {
    return ends_with(rows, {kItemCountPrompt + "abc", "もう一度入力してください",
                            kItemCountPrompt.substr(0, kItemCountPrompt.size() - 1)});
  });
  session.type("15");
  session.keys({"Return"});
  const std::vector<std::string> rows = session.wait_for_row(kClosingRow);
  EXPECT_EQ(rows,
            (std::vector<std::string>{
                kBaseNameRow + "L03_62M_47", kItemCountPrompt + "abc", "もう一度入力してください",
                kItemCountPrompt + "15", "L03_62M_47.txt ファイルオープン",
                "L03_62M_47mif/mid ファイル準備", "ファイル処理中", kClosingRow}));

  // While the channels are open, other programs may read the outputs but not write them,
  // and may go on writing the input.
  const struct {
    std::string file;
    std::string access;
    std::string code;
  } opens[] = {{"L03_62M_47.mif", "read", "open 0"},
               {"L03_62M_47_2.mid", "write", "open 32"},
               {"L03_62M_47.txt", "write", "open 0"}};
  for (const auto& open : opens) {
    EXPECT_EQ(
        WineDesktop::tool({"open", WineDesktop::windows_path(session / open.file), open.access})
            .output,
        open.code + "\n")
        << open.file << " " << open.access;
  }

  session.keys({"Return"});
  EXPECT_EQ(session.wait_for_exit(), 0);
  EXPECT_FALSE(session.window_shown());
  const fs::path reference = posix_outputs();
  for (const std::string& file : kLayerFiles) {
    const std::string bytes = file_bytes(session / file);
    EXPECT_FALSE(bytes.empty()) << file;
    EXPECT_TRUE(bytes == file_bytes(reference / file)) << file << " differs from the POSIX build's";
  }
}

TEST(ConversionRun, AMissingInputIsReportedAndRecorded) {
  ZUBRIK_NEED_WINE_DESKTOP();
  WineDesktop::forget_error_record();
  WineDesktop::record_message_library(true);
  ProgramSession session;
  session.start();
  answer_questions(session, "L03_62M_47");
  const std::vector<std::string> rows = session.wait_for_row(kWaitRow);
  // The empty row above the report is not copied: blank rows are left out.
  EXPECT_TRUE(ends_with(rows, {"L03_62M_47.txt ファイルオープン", "Zubrik01 [15行]:エラー[63]",
                               "ファイルが見つかりません", kWaitRow}))
      << rows.back();

  const std::map<std::string, std::string> record = WineDesktop::error_record();
  const std::map<std::string, std::string> expected{
      {"MODL", "Zubrik01"}, {"LINE", "15"},     {"CODE", "63"},
      {"APIERR", "2"},      {"MODE", "独立型"}, {"RTL", "Zubrik01 " ZUBRIK_VERSION}};
  for (const auto& [name, value] : expected) EXPECT_EQ(record.at(name), value) << name;
  EXPECT_TRUE(record.contains("FUNC") && record.contains("INFO"));
  EXPECT_EQ(record.at("TIME").size(), std::string("2002/07/05 09:03:07").size())
      << record.at("TIME");

  session.keys({"space"});
  EXPECT_EQ(session.wait_for_exit(), 0);
  for (const std::string& file : kLayerFiles) EXPECT_FALSE(fs::exists(session / file)) << file;
  WineDesktop::record_message_library(false);
}

TEST(ConversionRun, AnInputHeldWithoutSharingIsError75) {
  ZUBRIK_NEED_WINE_DESKTOP();
  WineDesktop::forget_error_record();
  WineDesktop::record_message_library(false);  // the report then has no text row
  ProgramSession session;
  session.put_sample();
  const fs::path input = session / "L03_62M_47.txt";
  // Another program holds the input open and lets nobody else in.
  const pid_t holder = fork();
  if (holder == 0) {
    const CommandResult ignored = WineDesktop::tool({"hold", WineDesktop::windows_path(input)});
    _exit(ignored.exit_code);
  }
  std::this_thread::sleep_for(1500ms);
  session.start();
  answer_questions(session, "L03_62M_47");
  const std::vector<std::string> rows = session.wait_for_row(kWaitRow);
  EXPECT_TRUE(ends_with(rows, {"Zubrik01 [15行]:エラー[75]", kWaitRow})) << rows.back();
  const std::map<std::string, std::string> record = WineDesktop::error_record();
  EXPECT_EQ(record.at("CODE"), "75");
  EXPECT_EQ(record.at("APIERR"), "32");  // a sharing violation
  session.double_click();                // a double-click ends the key wait too
  EXPECT_EQ(session.wait_for_exit(), 0);
  std::ofstream(input.string() + ".release");
  waitpid(holder, nullptr, 0);
}

TEST(ConversionRun, CtrlCDuringAQuestionBreaksAtOnce) {
  ZUBRIK_NEED_WINE_DESKTOP();
  WineDesktop::forget_error_record();
  ProgramSession session;
  session.start();
  session.wait_for_row(kBaseNameRow.substr(0, kBaseNameRow.size() - 1));
  session.type("L03");
  session.keys({"ctrl+c"});
  const std::vector<std::string> rows = session.wait_for_row(kWaitRow);
  EXPECT_TRUE(ends_with(rows, {kBaseNameRow + "L03", "中断しました Zubrik01[4行]", kWaitRow}))
      << rows.back();
  EXPECT_TRUE(WineDesktop::error_record().empty()) << "a break writes no error record";
  session.keys({"Escape"});
  EXPECT_EQ(session.wait_for_exit(), 0);
}

TEST(ConversionRun, ClosingTheWindowAtAQuestionEndsQuietlyWithEveryOutputClosed) {
  ZUBRIK_NEED_WINE_DESKTOP();
  WineDesktop::forget_error_record();
  ProgramSession session;
  session.put_sample();
  session.start();
  answer_questions(session, "L03_62M_47");
  session.wait_for_row(kClosingRow);
  session.keys({"alt+F4"});
  EXPECT_EQ(session.wait_for_exit(), 0);
  EXPECT_FALSE(session.window_shown());
  EXPECT_TRUE(WineDesktop::error_record().empty()) << "no report";
  const fs::path reference = posix_outputs();
  for (const std::string& file : kLayerFiles) {
    const std::string bytes = file_bytes(session / file);
    ASSERT_FALSE(bytes.empty()) << file;
    EXPECT_EQ(bytes.back(), '\x1A') << file;
    EXPECT_TRUE(bytes == file_bytes(reference / file)) << file;
  }
}

TEST(ConversionRun, AFaultIsReportedInASystemModalBoxAndRecorded) {
  ZUBRIK_NEED_WINE_DESKTOP();
  WineDesktop::forget_error_record();
  ProgramSession session;
  session.put_sample();
  fs::copy_file(session / "L03_62M_47.txt", session / "fault.txt");
  session.start("Zubrik01F.exe");
  // The 20th write to fault.mif faults, at step 27 (4 fixed lines, "Columns", the item
  // count, then 3 writes per column line).
  answer_questions(session, "fault");
  // The box has the console window's title as its caption; it is not the console window.
  std::string box;
  const auto give_up = std::chrono::steady_clock::now() + ProgramSession::kDeadline;
  while (box.empty() && std::chrono::steady_clock::now() < give_up) {
    std::istringstream found(
        run_command({"xdotool", "search", "--onlyvisible", "--name", "^Zubrik01F$"}).output);
    for (std::string id; found >> id;) {
      if (id != session.window_id()) box = id;
    }
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(box.empty()) << "no fault box";
  run_command({"xdotool", "windowfocus", "--sync", box});
  run_command({"xdotool", "key", "Return"});
  const std::optional<int> exit_code = session.wait_for_exit();
  EXPECT_EQ(exit_code, 5) << "the system ends the program with the access violation's code";

  const std::map<std::string, std::string> record = WineDesktop::error_record();
  EXPECT_EQ(record.at("XMODL"), "Zubrik01");
  EXPECT_EQ(record.at("XLINE"), "27");
  EXPECT_EQ(record.at("XCODE"), std::to_string(0xC0000005u));
  EXPECT_EQ(record.at("XMODE"), "独立型");
  EXPECT_EQ(record.at("XRTL"), "Zubrik01 " ZUBRIK_VERSION);
  EXPECT_NE(record.at("XADDR"), "0");
  EXPECT_FALSE(record.contains("CODE")) << "a fault is no run-time error report";
  // No run end: the file written when the fault came has no end-of-file byte.
  const std::string written = file_bytes(session / "fault.mif");
  ASSERT_FALSE(written.empty());
  EXPECT_NE(written.back(), '\x1A');
}

}  // namespace
}  // namespace zubrik::wine
