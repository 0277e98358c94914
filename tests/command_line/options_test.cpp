// Reading the command line's arguments: what each option sets, the two ways of giving a
// value, "--" before a FILE that begins with "-", and a --help text that fits a terminal.
#include "command_line/options.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zubrik::command_line {
namespace {

// The views point into `texts`, which in these tests is a temporary gone once the calling
// statement ends. What a test reads afterwards from the result must therefore not refer to the
// arguments' characters.
ParsedArguments parse(const std::vector<std::string>& texts) {
  const std::vector<std::string_view> arguments(texts.begin(), texts.end());
  return parse_arguments(arguments);
}

TEST(Options, EveryOptionSetsItsField) {
  // The value of --items is the next argument and that of --jobs follows its "=". The 16 must be
  // consumed with its option, or it would turn up among the files checked last.
  const ParsedArguments parsed =
      parse({"--items", "16", "--trust-items", "--allow-short", "--jobs=3", "--quiet",
             "--unbuffered", "--replace", "a.txt", "data/b.txt"});
  // An assertion that ends the test, since the fields say nothing once the arguments were refused;
  // the usage error is printed with it.
  ASSERT_EQ(parsed.request, Request::convert) << parsed.usage_error;
  const Options& options = parsed.options;
  EXPECT_EQ(options.items, 16);
  EXPECT_TRUE(options.trust_items);
  EXPECT_TRUE(options.allow_short);
  EXPECT_EQ(options.jobs, 3u);
  EXPECT_TRUE(options.quiet);
  EXPECT_TRUE(options.unbuffered);
  EXPECT_TRUE(options.replace);
  EXPECT_EQ(options.files, (std::vector<std::string>{"a.txt", "data/b.txt"}));
}

TEST(Options, DefaultsLeaveTheCountAndJobsToTheFileAndTheMachine) {
  const ParsedArguments parsed = parse({"a.txt"});
  ASSERT_EQ(parsed.request, Request::convert);
  EXPECT_FALSE(parsed.options.items);
  EXPECT_FALSE(parsed.options.jobs);
  EXPECT_FALSE(parsed.options.replace || parsed.options.unbuffered || parsed.options.quiet);
}

TEST(Options, AfterTheEndOfOptionsAFileMayBeginWithADash) {
  // Without the "--", both names would be read as options. The "--" itself must not be kept as a
  // file.
  const ParsedArguments parsed = parse({"--", "-x.txt", "--items.txt"});
  ASSERT_EQ(parsed.request, Request::convert) << parsed.usage_error;
  EXPECT_EQ(parsed.options.files, (std::vector<std::string>{"-x.txt", "--items.txt"}));
}

TEST(Options, ValueRangesAndNames) {
  struct Case {
    std::vector<std::string> arguments;
    bool accepted;
  };
  // 32767 is the largest count taken and 32768 is already refused. A name needs something before
  // its ".txt" in the last path part, so "data/.txt" fails like ".txt", while the letters of the
  // ending may be in either case. The control byte is there because folding case by setting bit
  // 0x20 would turn 0x0E into 0x2E, the dot. A name given twice is accepted here.
  const std::vector<Case> cases{
      {{"--items", "32767", "a.txt"}, true},
      {{"--items", "32768", "a.txt"}, false},
      {{"--items", "-1", "a.txt"}, false},
      {{"--items", " 15", "a.txt"}, false},
      {{"--jobs", "1024", "a.txt"}, true},
      {{"--jobs", "0", "a.txt"}, false},
      {{"--quiet=1", "a.txt"}, false},
      {{".txt"}, false},
      {{"data/.txt"}, false},
      {{"a.TXT"}, true},
      {{"data/a.Txt"}, true},
      {{"data/.TXT"}, false},
      {{"a.csv"}, false},
      {{"a\x0etxt"}, false},  // no letter case makes a control byte the dot
      {{"a.TXT "}, false},
      {{"a.txt", "b/a.txt"}, true},
      // Whether two names are one file is the file system's to say (batch_names.h).
      {{"a.txt", "b/../a.txt"}, true},
      {{"a.txt", "a.txt"}, true},
  };
  for (const Case& c : cases) {
    const ParsedArguments parsed = parse(c.arguments);
    // Only acceptance is compared, so a refused row passes whatever its reason; the usage error is
    // printed on a mismatch.
    EXPECT_EQ(parsed.request == Request::convert, c.accepted)
        << ::testing::PrintToString(c.arguments) << ": " << parsed.usage_error;
  }
}

TEST(Options, DatumWordsAndFormatDrivers) {
  struct Case {
    std::vector<std::string> arguments;
    bool accepted;
    conversion::Datum datum;
    std::optional<std::string> format;
  };
  using conversion::Datum;
  // An option given twice keeps its last value: tokyo, then jgd2000, gives jgd2000. Datum words
  // must match in letter case, unlike the ".txt" ending. An empty value is refused in both forms,
  // and so is an option with no argument behind it.
  const std::vector<Case> cases{
      {{"a.txt"}, true, Datum::unnamed, std::nullopt},
      {{"--datum", "tokyo", "a.txt"}, true, Datum::tokyo, std::nullopt},
      {{"--datum=jgd2000", "a.txt"}, true, Datum::jgd2000, std::nullopt},
      {{"--datum", "tokyo", "--datum", "jgd2000", "a.txt"}, true, Datum::jgd2000, std::nullopt},
      {{"--datum", "Tokyo", "a.txt"}, false, Datum::unnamed, std::nullopt},
      {{"--datum", "", "a.txt"}, false, Datum::unnamed, std::nullopt},
      {{"--datum", "4301", "a.txt"}, false, Datum::unnamed, std::nullopt},
      {{"--format", "GPKG", "a.txt"}, true, Datum::unnamed, "GPKG"},
      {{"--format=ESRI Shapefile", "--datum=tokyo", "a.txt"}, true, Datum::tokyo, "ESRI Shapefile"},
      {{"--format=", "a.txt"}, false, Datum::unnamed, std::nullopt},
      {{"a.txt", "--format"}, false, Datum::unnamed, std::nullopt},
  };
  for (const Case& c : cases) {
    const ParsedArguments parsed = parse(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    ASSERT_EQ(parsed.request == Request::convert, c.accepted)
        << shown << ": " << parsed.usage_error;
    // A refused row's datum and format are not compared.
    if (!c.accepted) continue;
    EXPECT_EQ(parsed.options.datum, c.datum) << shown;
    EXPECT_EQ(parsed.options.format, c.format) << shown;
  }
}

// --into takes a base name, its folder part optional, but not a folder alone.
TEST(Options, IntoNames) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> into;  // none: a usage error
  };
  const std::vector<Case> cases{
      {{"--into", "all", "a.txt", "b.txt"}, "all"},
      {{"--into=out/all", "a.txt"}, "out/all"},
      {{"--into", "a.txt", "b.txt"}, "a.txt"},  // the name, then one file
      {{"--into=", "a.txt"}, std::nullopt},
      {{"--into", "out/", "a.txt"}, std::nullopt},
      {{"a.txt", "--into"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const ParsedArguments parsed = parse(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    ASSERT_EQ(parsed.request == Request::convert, c.into.has_value())
        << shown << ": " << parsed.usage_error;
    // Refused rows are compared too: after "--into out/" the field must still be empty, so a
    // refused name must not be stored.
    EXPECT_EQ(parsed.options.into, c.into) << shown;
  }
}

TEST(Options, HelpWinsOverVersionAndNeedsNoFile) {
  // --help comes second here, so the first request given does not decide.
  EXPECT_EQ(parse({"--version", "--help"}).request, Request::help);
  EXPECT_EQ(parse({"--version"}).request, Request::version);
}

TEST(Options, HelpLinesFitAnEightyColumnTerminal) {
  std::istringstream text(help_text("zubrik01"));
  // Strictly less than 80 allows 79 at most, counted in bytes without the line feed.
  for (std::string line; std::getline(text, line);) EXPECT_LT(line.size(), 80u) << line;
}

}  // namespace
}  // namespace zubrik::command_line
