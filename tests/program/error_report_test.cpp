// Run-time error reports and break reports: what the console shows, what the error
// record holds, the message text, the key wait, and the message box when the window
// has gone.
#include "program/error_report.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/program_texts.h"
#include "core/record_names.h"
#include "support/fake_host.h"
#include "support/script_window.h"

namespace zubrik::program {
namespace {

using host::SettingValue;
using testing::FakeHost;
using testing::ScriptWindow;
namespace names = core::record_names;
namespace texts = core::texts;
using console::CellPosition;
using console::TextConsole;
using core::BreakRequested;
using core::Detail;
using core::RunError;
using core::RunPosition;
using core::WindowClosed;

// The wait line without its first two bytes, which do not appear in the row the window records.
const std::string kWaitRow = std::string(texts::kWaitLine).substr(2);
// The step, 15, comes from the position in Reporting and the 63 from the error. The bytes are
// CP932, so of the two brackets before 63 the first is the trail byte of a double-byte character
// and only the second is printed as a bracket.
const std::string kReportRow63 =
    "Zubrik01 [15\x8Ds]:\x83G\x83\x89\x81[[63]";  // "Zubrik01 [15行]:エラー[63]"
// The literal is split before the C because C is a hex digit: written together, the escape would
// run on and take it in.
const std::string kFileNotFound =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";

// Holds what one report needs. The window must be declared before the console, because members are
// built in declaration order and the console is built on the window. The keys given are those the
// window delivers during the key wait.
struct Reporting {
  explicit Reporting(std::string keys) : window(std::move(keys)), console(window) {}
  void report(const RunError& error) {
    // The context is built at each call, so a test can change the position's step first and the
    // report sees the new one.
    ReportContext context{console, position, fake.host, "Zubrik01.EXE"};
    report_run_error(context, error);
  }
  SettingValue recorded(std::string_view name) {
    // at() throws when the value was never written, so a missing entry fails the test; a test for
    // absence has to use count() instead.
    return fake.settings.user.at({std::string(names::kRunTimeErrorKey), std::string(name)});
  }

  FakeHost fake;
  ScriptWindow window;
  TextConsole console;
  RunPosition position{texts::kModuleName, 15};
};

TEST(ErrorReport, RowsInOrderWithTheMessageTextWhenTheLibraryHasOne) {
  Reporting r("x");
  r.fake.settings.machine[{std::string(names::kMessageLibraryKey),
                           std::string(names::kMessageLibraryFolder)}] =
      SettingValue::of_text("/opt/zubrik01/lib");
  r.fake.library.texts[63] = kFileNotFound;
  r.console.write("L03_62M_47.txt\r\n");
  r.report(RunError{63, Detail::open_refused, 2});
  // The console's cursor already stands at the start of a row, so the line break that opens the
  // report leaves an empty row between the program's output and the report line.
  EXPECT_EQ(r.window.rows, (std::vector<std::string>{"L03_62M_47.txt", "", kReportRow63,
                                                     kFileNotFound, kWaitRow}));
  // The five rows above fill rows 0 to 4, so column 0 of row 5 means that the wait line is
  // followed by a line break.
  EXPECT_EQ(r.console.screen().cursor(), (CellPosition{5, 0}));
  EXPECT_EQ(r.fake.library.loaded, std::vector<std::string>{"/opt/zubrik01/lib/libzubrik01msg.so"});
  EXPECT_EQ(r.fake.library.buffer_size, 260u);
}

TEST(ErrorReport, NoTextRowWithoutAUsableLibraryFolder) {
  // In the length case the folder has 243 characters, and the slash with libzubrik01msg.so adds
  // 18: a path of 261 is turned down before any load is tried.
  const struct {
    const char* name;
    // An empty optional leaves the setting out of the store altogether, which differs from storing
    // an empty text.
    std::optional<SettingValue> machine, user;
    bool loads;
  } cases[] = {
      {"no folder value", std::nullopt, std::nullopt, false},
      {"a folder that is a number", SettingValue::of_number(7), std::nullopt, false},
      {"a relative folder", SettingValue::of_text("lib"), std::nullopt, false},
      {"too long with the file name", SettingValue::of_text("/" + std::string(242, 'a')),
       std::nullopt, false},
      {"the user's folder, the library without the text", std::nullopt,
       SettingValue::of_text("/usr/lib/z"), true},
  };
  for (const auto& c : cases) {
    Reporting r("x");
    const std::pair<std::string, std::string> folder{std::string(names::kMessageLibraryKey),
                                                     std::string(names::kMessageLibraryFolder)};
    if (c.machine) r.fake.settings.machine[folder] = *c.machine;
    if (c.user) r.fake.settings.user[folder] = *c.user;
    r.report(RunError{64, Detail::open_refused, 17});
    EXPECT_EQ(r.window.rows.size(), 3u) << c.name;  // the empty row, the report line, the wait line
    // The load count tells a folder that was turned down from a library that was loaded but had no
    // text for code 64; both give the same three rows.
    EXPECT_EQ(r.fake.library.loaded.size(), c.loads ? 1u : 0u) << c.name;
  }
}

// A buffered item refused when its buffer was written later: the report line and the
// record show the step that printed the item, not the step the run had reached.
TEST(ErrorReport, AnErrorWithAStepOfItsOwnIsReportedAtThatStep) {
  Reporting r("x");
  // The run has reached step 97, while the error carries step 15; the error's own step must win in
  // both the report line and the record.
  r.position.step = 97;
  RunError error{67, Detail::buffered_write_refused, 28};
  error.step = 15;
  r.report(error);
  ASSERT_GE(r.window.rows.size(), 2u);
  EXPECT_EQ(r.window.rows[1], "Zubrik01 [15\x8Ds]:\x83G\x83\x89\x81[[67]");
  EXPECT_EQ(r.recorded(names::kLine), SettingValue::of_number(15));
  EXPECT_EQ(r.recorded(names::kFunction), SettingValue::of_number(0x13));  // a write request
}

TEST(ErrorReport, WritesTheErrorRecordBeforeAnythingIsShown) {
  Reporting r("x");
  r.position.step = 34;
  // 64 is the run-time error code and 17 the system's; they are recorded under separate names.
  r.report(RunError{64, Detail::open_refused, 17});
  EXPECT_EQ(r.recorded(names::kModule), SettingValue::of_text("Zubrik01"));
  EXPECT_EQ(r.recorded(names::kLine), SettingValue::of_number(34));
  EXPECT_EQ(r.recorded(names::kCode), SettingValue::of_number(64));
  EXPECT_EQ(r.recorded(names::kFunction), SettingValue::of_number(0x10));  // opening a channel
  EXPECT_EQ(r.recorded(names::kInfo), SettingValue::of_number(0x0A));      // the refusal
  EXPECT_EQ(r.recorded(names::kTime), SettingValue::of_text("2002/07/05 09:03:07"));
  EXPECT_EQ(r.recorded(names::kMode), SettingValue::of_text(texts::kStandaloneMode));
  EXPECT_EQ(r.recorded(names::kRuntime), SettingValue::of_text(texts::kVersionText));
  EXPECT_EQ(r.recorded(names::kApiError), SettingValue::of_number(17));
}

TEST(ErrorReport, NoApiErrorWhenTheErrorDidNotComeFromTheFileSystem) {
  Reporting r("x");
  // With no system error number the entry is left out, not written as zero.
  r.report(RunError{6, Detail::half_even_32, std::nullopt});
  EXPECT_EQ(r.fake.settings.user.count(
                {std::string(names::kRunTimeErrorKey), std::string(names::kApiError)}),
            0u);
}

TEST(ErrorReport, AStoreThatCannotBeWrittenStillGivesTheWholeReport) {
  Reporting r("x");
  r.fake.settings.writable = false;
  r.report(RunError{63, Detail::open_refused, 2});
  // No library folder is set here, so the message row is missing for that reason and not because
  // the store refused the record.
  EXPECT_EQ(r.window.rows, (std::vector<std::string>{"", kReportRow63, kWaitRow}));
}

TEST(ErrorReport, AMessageBoxWhenTheWindowHasGone) {
  Reporting r("");
  r.window.closed_at_check = true;
  r.console.write("x\r\n");
  // The console learns here that the window is closed. This must come before the report, which
  // then takes the message box instead of the rows.
  EXPECT_THROW(r.console.step_end(), WindowClosed);
  r.fake.library.texts[63] = kFileNotFound;
  r.fake.settings
      .user[{std::string(names::kMessageLibraryKey), std::string(names::kMessageLibraryFolder)}] =
      SettingValue::of_text("/lib");
  r.report(RunError{63, Detail::open_refused, 2});
  ASSERT_EQ(r.fake.process.boxes.size(), 1u);
  EXPECT_EQ(r.fake.process.boxes[0].first, "Zubrik01.EXE");
  // The box holds the report line and the message text joined by one line break, without the
  // leading empty row or the wait line.
  EXPECT_EQ(r.fake.process.boxes[0].second, kReportRow63 + "\r\n" + kFileNotFound);
  EXPECT_EQ(r.window.waits, 0);  // no key wait
}

TEST(BreakReport, NoBlankBeforeTheStepAndOneAfterItAndNoRecord) {
  EXPECT_EQ(break_text(RunPosition{texts::kModuleName, 76}),
            "\r\n\x92\x86\x92"
            "f\x82\xB5\x82\xDC\x82\xB5\x82\xBD Zubrik01[76\x8Ds] " +
                std::string(texts::kWaitLine));
  Reporting r("x");
  ReportContext context{r.console, r.position, r.fake.host, "Zubrik01.EXE"};
  report_break(context);
  // The counter covers the whole store, so a break leaves no trace in the settings, under the
  // error record's key or elsewhere.
  EXPECT_EQ(r.fake.settings.writes, 0);
  EXPECT_EQ(r.window.rows.size(), 3u);
}

TEST(KeyWait, KeysTypedBeforeDoNotEndItAndADoubleClickDoes) {
  ScriptWindow window("y");
  window.type_ahead("abc");
  TextConsole console(window);
  console.step_end();
  key_wait(console, texts::kWaitLine);
  // One wait shows that the keys typed ahead were discarded: had one of them counted, the window
  // would not have been asked for the y.
  EXPECT_EQ(window.waits, 1);
  EXPECT_FALSE(window.screen->caret_shown);

  // No keys are scripted, so only the double click can end this wait.
  ScriptWindow clicking;
  clicking.double_click();
  TextConsole clicked(clicking);
  EXPECT_NO_THROW(key_wait(clicked, texts::kWaitLine));

  ScriptWindow closing;  // nothing comes: the window is closed during the wait
  TextConsole closing_console(closing);
  // Closing the window leaves key_wait by exception, so a caller cannot take it for a key press.
  EXPECT_THROW(key_wait(closing_console, texts::kWaitLine), WindowClosed);
}

}  // namespace
}  // namespace zubrik::program
