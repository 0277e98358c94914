/*
 * Turns the batch's raw counts and nanosecond times into the text shown on standard error. The
 * progress line combines files, records, average speed and a guess at the time left, then is cut
 * to the terminal's width. The summary is built from the totals, with its nouns in singular or
 * plural. The functions keep no state, so a line depends on nothing but the figures passed in.
 */
#include "command_line/batch_figures.h"

#include <cstdio>

namespace zubrik::command_line {
namespace {

constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;

// Zero takes the plural, as in "0 files"; one is the sole count that takes `one`.
std::string count_of(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "0:07", "12:34", "1:02:03"; "--:--" while nothing can be said.
std::string time_left_text(const ProgressFigures& figures) {
  // Both values are needed for a speed, and a zero `records_done` would also be a zero divisor
  // below.
  if (figures.records_done == 0 || figures.elapsed_ns == 0) return "--:--";
  // The total may be an estimate that turns out too low; the unsigned subtraction would then wrap
  // to a huge number, so nothing is taken to remain.
  const std::uint64_t remaining =
      figures.records > figures.records_done ? figures.records - figures.records_done : 0;
  // Assumes the rest goes at the average speed so far: 41200 of 102400 records in 1.628 s leaves
  // 61200, so 1.628 * 61200 / 41200 = 2.4 s, shown as "0:02". The product is formed in long double
  // because nanoseconds times records can pass 64 bits.
  const long double seconds = static_cast<long double>(figures.elapsed_ns) * remaining /
                              figures.records_done / kNanosecondsPerSecond;
  // Rounds to the nearest second before splitting, so 59.5 s becomes 60 and shows as "1:00", never
  // "0:60".
  const auto whole = static_cast<std::uint64_t>(seconds + 0.5L);
  char text[32];
  // 3723 s gives 1 hour, 62 % 60 = 2 minutes and 3 seconds: "1:02:03".
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(whole / 3600),
                  static_cast<unsigned long long>(whole / 60 % 60),
                  static_cast<unsigned long long>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(whole / 60),
                  static_cast<unsigned long long>(whole % 60));
  }
  return text;
}

std::uint64_t records_per_second(const ProgressFigures& figures) {
  if (figures.elapsed_ns == 0) return 0;
  // The average since the start, with the fraction dropped. The cast comes before the
  // multiplication, since records times 10^9 would overflow 64 bits above about 18 billion
  // records.
  return static_cast<std::uint64_t>(static_cast<long double>(figures.records_done) *
                                    kNanosecondsPerSecond / figures.elapsed_ns);
}

}  // namespace

std::string progress_line(std::string_view program, const ProgressFigures& figures, int columns) {
  // A file's records are an estimate until it is done; what is done already is never
  // shown as more than the total.
  const std::uint64_t records =
      figures.records < figures.records_done ? figures.records_done : figures.records;
  std::string line = std::string(program) + ": " + std::to_string(figures.files_done) + "/" +
                     std::to_string(figures.files) + " files, " +
                     std::to_string(figures.records_done) + "/" + std::to_string(records) +
                     " records, " + std::to_string(records_per_second(figures)) + " records/s, " +
                     time_left_text(figures) + " left";
  // With 80 columns, a line of 80 characters or more is cut to 79. A width of zero or less means
  // unknown and leaves the line whole.
  if (columns > 0 && line.size() >= static_cast<std::size_t>(columns)) {
    line.resize(static_cast<std::size_t>(columns - 1));
  }
  return line;
}

std::string summary_line(std::string_view program, const BatchTotals& totals) {
  char seconds[32];
  // 2314000000 ns gives "2.31".
  std::snprintf(seconds, sizeof seconds, "%.2f",
                static_cast<double>(totals.elapsed_ns) / kNanosecondsPerSecond);
  std::string line = std::string(program) + ": " + count_of(totals.converted, "file", "files") +
                     " converted, " + std::to_string(totals.failed) + " failed";
  if (totals.not_converted > 0)
    line += ", " + std::to_string(totals.not_converted) + " not converted";
  line += "; " + count_of(totals.records, "record", "records") + ", " +
          count_of(totals.cells, "cell", "cells") + ", " + count_of(totals.bytes, "byte", "bytes") +
          " in " + seconds + " s\n";
  return line;
}

}  // namespace zubrik::command_line
