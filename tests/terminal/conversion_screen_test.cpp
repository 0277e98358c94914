// A whole conversion in a terminal: the dialogue and the progress lines as the operator
// sees them, the files it leaves, and an Enter typed while the records are converted.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/terminal_session.h"

namespace zubrik::terminal {
namespace {

namespace fs = std::filesystem;

// Counts matches that do not overlap, as each search resumes behind the last match: "aa" is found
// twice in "aaaa". The text sought must not be empty, or the search would never move on.
std::size_t count_of(std::string_view bytes, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = bytes.find(what); at != std::string_view::npos;
       at = bytes.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

// Searches from the bottom up, so it gives the newest line of a screen that fills downwards; a
// screen with no text gives an empty string.
std::string last_shown_row(const std::vector<std::string>& rows) {
  const auto last =
      std::find_if(rows.rbegin(), rows.rend(), [](const std::string& row) { return !row.empty(); });
  return last == rows.rend() ? "" : *last;
}

// Each answer is typed only once its question is on the screen. A failed ASSERT leaves only this
// helper, and the calling test carries on with its own checks.
void answer_both_questions(TerminalSession& session) {
  ASSERT_TRUE(session.wait_for_cursor(kBaseNameAnswerColumn, 0));
  session.type(kBaseName);
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for_row(1, kItemCountPrompt));
  session.type(kItemCount);
  session.send_keys({"Enter"});
}

using TerminalConversion = TerminalTest;

// Runs the same conversion twice, once through the terminal and once from a script, and compares
// the files byte for byte. The screen is read while the closing prompt still waits, before Enter
// ends the program.
TEST_F(TerminalConversion, shows_the_dialogue_and_leaves_the_files_a_scripted_run_leaves) {
  TerminalSession session;
  session.put_sample();
  session.start();
  answer_both_questions(session);
  ASSERT_TRUE(session.wait_for_row(5, kClosingPrompt));
  ASSERT_TRUE(session.wait_for_cursor(kClosingAnswerColumn, 5));
  EXPECT_TRUE(session.cursor().shown);

  const std::vector<std::string> rows = session.screen();
  const std::vector<std::string> expected{
      std::string(kBaseNamePrompt) + " " + std::string(kBaseName),
      std::string(kItemCountPrompt) + " " + std::string(kItemCount),
      opening_line(kBaseName),
      preparing_line(kBaseName),
      std::string(kProcessing),
      std::string(kClosingPrompt),
  };
  // Stops the test on a short screen, since the iterators below step 6 rows in.
  ASSERT_GE(rows.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 6), expected);
  EXPECT_TRUE(std::all_of(rows.begin() + 6, rows.end(), [](const std::string& row) {
    return row.empty();
  })) << session.screen_dump();
  EXPECT_EQ(session.pane_value("#{pane_title}"), "zubrik01");

  session.send_keys({"Enter"});
  // The program has to end before its files are compared, so that nothing is still being written.
  EXPECT_EQ(session.wait_for_exit(), 0);
  expect_layer_files_closed(session, kBaseName);

  // The last line break is an empty answer to the closing prompt, matching the bare Enter given in
  // the terminal.
  const fs::path scripted = session.run_scripted_conversion(std::string(kBaseName) + "\n" +
                                                            std::string(kItemCount) + "\n\n");
  for (const std::string& suffix : layer_file_suffixes()) {
    const std::string name = std::string(kBaseName) + suffix;
    // Compared inside EXPECT_TRUE so that a difference prints the file's name and not the whole
    // contents of both files.
    EXPECT_TRUE(file_bytes(session / name) == file_bytes(scripted / name))
        << name << " differs from the scripted run's";
  }
}

/* ==== an Enter typed ahead ==== */

constexpr int kLargeRecordCount = 3000;
// With 3000 records this makes 30000 land cells, the count expected in the "_2" files.
constexpr int kLandCellsPerRecord = 10;

// Depends on timing: the input must be large enough that the records are still being converted
// when the key arrives.
TEST_F(TerminalConversion, takes_an_enter_typed_during_the_records_as_the_closing_answer) {
  TerminalSession session;
  write_file_bytes(session / (std::string(kBaseName) + ".txt"),
                   large_mesh_file(kLargeRecordCount, kLandCellsPerRecord));
  session.start();
  answer_both_questions(session);
  ASSERT_TRUE(session.wait_until([&] { return last_shown_row(session.screen()) == kProcessing; },
                                 "the records being converted"));
  EXPECT_FALSE(session.cursor().shown) << "the cursor shows while nothing is asked";

  session.send_keys({"Enter"});
  // Read again after the key was sent: if the processing line is still the last one, Enter went in
  // before the closing prompt appeared. Otherwise the test would prove nothing, so it stops.
  const std::vector<std::string> after_enter = session.screen();
  ASSERT_EQ(last_shown_row(after_enter), kProcessing)
      << "the conversion was over before Enter was sent; the test needs a larger input";

  // No other key: the Enter waiting in the queue answers the closing prompt.
  EXPECT_EQ(session.wait_for_exit(std::chrono::seconds(20)), 0);
  expect_layer_files_closed(session, kBaseName);
  const std::size_t cells = static_cast<std::size_t>(kLargeRecordCount) * kLandCellsPerRecord;
  const std::string base(kBaseName);
  // Each record is expected to leave one line in the .mid file and one Region in the .mif file;
  // the "_2" pair holds the same for each land cell.
  EXPECT_EQ(count_of(file_bytes(session / (base + ".mid")), "\r\n"), kLargeRecordCount);
  EXPECT_EQ(count_of(file_bytes(session / (base + ".mif")), "Region"), kLargeRecordCount);
  EXPECT_EQ(count_of(file_bytes(session / (base + "_2.mid")), "\r\n"), cells);
  EXPECT_EQ(count_of(file_bytes(session / (base + "_2.mif")), "Region"), cells);
}

// Ctrl+C reaches the console at the next message check, which stops the records at once.
TEST_F(TerminalConversion, breaks_off_the_records_on_ctrl_c) {
  TerminalSession session;
  write_file_bytes(session / (std::string(kBaseName) + ".txt"),
                   large_mesh_file(kLargeRecordCount, kLandCellsPerRecord));
  session.start();
  answer_both_questions(session);
  ASSERT_TRUE(session.wait_until([&] { return last_shown_row(session.screen()) == kProcessing; },
                                 "the records being converted"));
  session.send_keys({"C-c"});
  // Waiting for row 7 first means the rows checked below, 4 to 6, are read from a screen that has
  // already moved past them.
  ASSERT_TRUE(session.wait_for_row(7, kWaitLine));

  const std::vector<std::string> rows = session.screen();
  EXPECT_EQ(rows[4], kProcessing);
  EXPECT_EQ(rows[5], "");
  const std::string mark = "中断しました Zubrik01[";
  const std::string& report = rows[6];
  // Must hold before the number is read, because the pointer below skips the length of the mark,
  // counted in bytes.
  ASSERT_EQ(report.substr(0, mark.size()), mark) << session.screen_dump();
  // The step varies, so it is read from the report and the whole line is rebuilt from it. atoi
  // stops at the first character that is not a digit: "[72行]" gives 72, and the comparison then
  // checks the ending. Without digits it gives 0, and the rebuilt line does not match.
  const int step = std::atoi(report.c_str() + mark.size());
  EXPECT_EQ(report, mark + std::to_string(step) + "行]");
  // The key can arrive at different points of the loop, so a range of steps is accepted and not
  // one number.
  EXPECT_GE(step, 50) << "a step of the record loop";
  EXPECT_LE(step, 105) << "a step of the record loop";

  session.send_keys({"Enter"});
  EXPECT_EQ(session.wait_for_exit(), 0);
  expect_layer_files_closed(session, kBaseName);
  // Fewer lines than records shows that the conversion stopped early; how many were written
  // depends on when the key arrived.
  EXPECT_LT(count_of(file_bytes(session / (std::string(kBaseName) + ".mid")), "\r\n"),
            static_cast<std::size_t>(kLargeRecordCount))
      << "the conversion went on after the break";
}

}  // namespace
}  // namespace zubrik::terminal
