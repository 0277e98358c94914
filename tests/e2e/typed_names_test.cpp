// Names typed in the locale's character set (UTF-8 here) through the pipe window: each
// opens exactly the file of that name and creates the outputs with the name as typed,
// also where CP932 has one code for two characters (the wave dash and the fullwidth
// tilde are both 0x8160); and the full name's limit of 259 bytes is measured in CP932.
#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

const char* const kOutputSuffixes[] = {".mif", ".mid", "_2.mif", "_2.mid"};

// The run-time error report in a transcript: "Zubrik01 [N行]:エラー[E]".
struct Report {
  int step = 0;
  int error = 0;
};
std::optional<Report> reported_error(const std::string& transcript) {
  static const std::regex report("Zubrik01 \\[([0-9]+)行\\]:エラー\\[([0-9]+)\\]");
  std::smatch found;
  if (!std::regex_search(transcript, found, report)) return std::nullopt;
  return Report{std::stoi(found[1]), std::stoi(found[2])};
}

// One record, so that the typed file and its look-alike give different layers.
std::string mesh_file_with(std::int32_t value) {
  return mesh_file({record_bytes({"53394611", {value}, cell_codes('F', {{0, 0, '7'}})})});
}

struct TypedNameCase {
  const char* what;
  std::string typed;       // the base name as typed, in UTF-8
  std::string look_alike;  // a name of the same CP932 form beside it, or ""
};

TEST(TypedNames, OpenAndCreateTheFilesOfTheNameAsTyped) {
  const TypedNameCase cases[] = {
      {"wave dash U+301C", "a\u301Cb", "a\uFF5Eb"},
      {"fullwidth tilde U+FF5E", "a\uFF5Eb", "a\u301Cb"},
      {"minus sign U+2212", "c\u2212d", "c\uFF0Dd"},
      {"fullwidth hyphen-minus U+FF0D", "c\uFF0Dd", "c\u2212d"},
      {"em dash U+2014", "e\u2014f", "e\u2015f"},
      {"horizontal bar U+2015", "e\u2015f", "e\u2014f"},
      {"cent sign U+00A2", "g\u00A2h", "g\uFFE0h"},
      {"fullwidth cent sign U+FFE0", "g\uFFE0h", "g\u00A2h"},
      {"double vertical line U+2016", "i\u2016j", "i\u2225j"},
      {"parallel to U+2225", "i\u2225j", "i\u2016j"},
      {"pound and not signs", "\u00A31\u00AC", "\uFFE11\uFFE2"},
      {"yen sign U+00A5 (CP932 0x5C)", "\u00A5100", "\\100"},
      {"two of them, and kana", "\u30E1\u30C3\u30B7\u30E5\u301C2016\u2212A",
       "\u30E1\u30C3\u30B7\u30E5\uFF5E2016\uFF0DA"},
      {"ordinary Japanese", "\u571F\u5730\u5229\u7528", ""},
      {"ASCII", "L03_62M_47", ""},
  };
  for (const TypedNameCase& c : cases) {
    ScratchFolder folder;
    write_file_bytes(folder / (c.typed + ".txt"), mesh_file_with(11));
    if (!c.look_alike.empty())
      write_file_bytes(folder / (c.look_alike + ".txt"), mesh_file_with(22));

    const ProgramResult result = run_converter(folder, c.typed + "\n1\n\n");
    ASSERT_EQ(result.exit_code, 0) << c.what;
    const std::optional<Report> report = reported_error(result.standard_output);
    EXPECT_FALSE(report.has_value()) << c.what << ": error " << (report ? report->error : 0)
                                     << " at step " << (report ? report->step : 0);

    std::vector<std::string> expected_names{c.typed + ".txt"};
    if (!c.look_alike.empty()) expected_names.push_back(c.look_alike + ".txt");
    for (const char* suffix : kOutputSuffixes) expected_names.push_back(c.typed + suffix);
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(folder.file_names(), expected_names) << c.what;
    if (!report) {
      EXPECT_EQ(file_bytes(folder / (c.typed + ".mid")), " 11 \r\n\x1a")
          << c.what << ": the layers of another file";
    }
  }
}

struct LongNameCase {
  const char* what;
  int characters;  // of "あ": 2 bytes in CP932, 3 in UTF-8
  int error;       // 0: converted
  int step;
};

// The working folder is short; "あ" takes 2 bytes in CP932 and 3 in UTF-8, so the full
// names here fit the limit in CP932 while their UTF-8 form is longer than 259 bytes.
// The file system takes a name part of up to 255 bytes: 83 "あ" with "_2.mif" is 255.
TEST(TypedNames, TheFullNameLimitCountsCp932Bytes) {
  ScratchFolder probe;
  const std::string folder_name = probe.work().string();
  const std::size_t folder_bytes = folder_name.size() + 1;  // with the "/" behind it
  ASSERT_LE(folder_bytes + 2 * 85 + 6, 259u) << "the scratch folder's name is too long";
  const int at_the_limit = static_cast<int>((259 - folder_bytes - 4) / 2);
  const LongNameCase cases[] = {
      {"83 characters: every file", 83, 0, 0},
      {"85 characters: no such input can exist", 85, 63, 15},
      {"up to the limit with .txt: no such input can exist", at_the_limit, 63, 15},
      {"just over the limit with .txt", at_the_limit + 1, 61, 15},
  };
  for (const LongNameCase& c : cases) {
    ScratchFolder folder;
    ASSERT_EQ(folder.work().string().size() + 1, folder_bytes);
    std::string name;
    for (int i = 0; i < c.characters; ++i) name += "\u3042";
    if (c.characters == 83) write_file_bytes(folder / (name + ".txt"), mesh_file_with(11));

    const ProgramResult result = run_converter(folder, name + "\n1\n\n");
    ASSERT_EQ(result.exit_code, 0) << c.what;
    const std::optional<Report> report = reported_error(result.standard_output);
    if (c.error == 0) {
      EXPECT_FALSE(report.has_value())
          << c.what << ": error " << report->error << " at step " << report->step;
      EXPECT_EQ(file_bytes(folder / (name + ".mid")), " 11 \r\n\x1a") << c.what;
    } else {
      ASSERT_TRUE(report.has_value()) << c.what << ": no error reported";
      EXPECT_EQ(report->error, c.error) << c.what;
      EXPECT_EQ(report->step, c.step) << c.what;
    }
  }
}

}  // namespace
}  // namespace zubrik::e2e
