// The progress line and the summary: what they say for the figures of a batch.
#include "command_line/batch_figures.h"

#include <vector>

#include <gtest/gtest.h>

namespace zubrik::command_line {
namespace {

// Times in the figures are nanoseconds, so 25600 records in 2 * kSecond give 12800 records/s.
constexpr std::uint64_t kSecond = 1'000'000'000;

// A width of 0 columns leaves the line uncut; 30 columns leave 29 characters of it.
struct ProgressCase {
  const char* name;
  ProgressFigures figures;
  int columns;
  std::string line;
};

TEST(ProgressLine, SaysFilesRecordsThroughputAndTimeLeft) {
  // Time left is the remaining records over the rate so far: 76800 / 12800 = 6 s, and 7200 / 1 =
  // 2:00:00. With no rate yet it reads --:--. An estimate of 400 below the 500 done is raised to
  // 500.
  const std::vector<ProgressCase> cases{
      {"nothing done yet",
       {0, 16, 0, 102400, 0},
       0,
       "zubrik01: 0/16 files, 0/102400 records, 0 records/s, --:-- left"},
      {"a quarter in two seconds",
       {3, 16, 25600, 102400, 2 * kSecond},
       0,
       "zubrik01: 3/16 files, 25600/102400 records, 12800 records/s, 0:06 left"},
      {"hours left",
       {0, 1, 1, 7201, kSecond},
       0,
       "zubrik01: 0/1 files, 1/7201 records, 1 records/s, 2:00:00 left"},
      {"an estimate below what is done",
       {1, 2, 500, 400, kSecond},
       0,
       "zubrik01: 1/2 files, 500/500 records, 500 records/s, 0:00 left"},
      {"cut to the terminal's width less one",
       {3, 16, 25600, 102400, 2 * kSecond},
       30,
       "zubrik01: 3/16 files, 25600/1"},
  };
  for (const ProgressCase& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(progress_line("zubrik01", test.figures, test.columns), test.line);
  }
}

TEST(SummaryLine, SaysWhatTheBatchCameTo) {
  // 2'314'000'000 ns is shown as 2.31 s, and a count of 0 not converted is left out.
  BatchTotals totals{15, 1, 0, 102400, 9871200, 123456789, 2'314'000'000};
  EXPECT_EQ(summary_line("zubrik01", totals),
            "zubrik01: 15 files converted, 1 failed; 102400 records, 9871200 cells, 123456789 "
            "bytes in 2.31 s\n");
  // Counts of 1 take the singular, and the part for files not converted appears once it is above
  // 0.
  totals = BatchTotals{1, 0, 3, 1, 1, 1, 0};
  EXPECT_EQ(summary_line("zubrik01", totals),
            "zubrik01: 1 file converted, 0 failed, 3 not converted; 1 record, 1 cell, 1 byte in "
            "0.00 s\n");
}

}  // namespace
}  // namespace zubrik::command_line
