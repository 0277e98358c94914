// File names given to the command line as the shell has them: a name opens the file of
// that name and creates its outputs with the characters given, also where CP932 has one
// code for two characters; and a failure is one line whatever the name holds, the name
// quoted as ls quotes it.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"

namespace zubrik::e2e {
namespace {

namespace fs = std::filesystem;

const char* const kOutputSuffixes[] = {".mif", ".mid", "_2.mif", "_2.mid"};

ProgramResult run_command_line(const ScratchFolder& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {ZUBRIK_BINARY, "--quiet", "--items", "1"});
  return run_program(folder, arguments, "", std::chrono::seconds(60));
}

// One record, so that the named file and its look-alike give different layers.
std::string mesh_file_with(std::int32_t value) {
  return mesh_file({record_bytes({"53394611", {value}, cell_codes('F', {{0, 0, '7'}})})});
}

struct NamedCase {
  const char* what;
  std::string named;       // the base name as given, in UTF-8
  std::string look_alike;  // a name of the same CP932 form beside it
};

TEST(CommandLineNames, OpenAndCreateTheFilesOfTheNameAsGiven) {
  const NamedCase cases[] = {
      {"wave dash U+301C", "L03\u301C", "L03\uFF5E"},
      {"yen sign U+00A5 (CP932 0x5C)", "L03\u00A5", "L03\\"},
      {"fullwidth tilde U+FF5E", "L03\uFF5E", "L03\u301C"},
      {"minus sign U+2212", "c\u2212d", "c\uFF0Dd"},
      {"two of them, and kana", "\u30E1\u30C3\u30B7\u30E5\u301C2016\u2212A",
       "\u30E1\u30C3\u30B7\u30E5\uFF5E2016\uFF0DA"},
  };
  for (const NamedCase& c : cases) {
    ScratchFolder folder;
    write_file_bytes(folder / (c.named + ".txt"), mesh_file_with(11));
    write_file_bytes(folder / (c.look_alike + ".txt"), mesh_file_with(22));

    const ProgramResult result = run_command_line(folder, {c.named + ".txt"});
    EXPECT_EQ(result.exit_code, 0) << c.what;
    EXPECT_EQ(result.standard_error, "") << c.what;

    std::vector<std::string> expected_names{c.named + ".txt", c.look_alike + ".txt"};
    for (const char* suffix : kOutputSuffixes) expected_names.push_back(c.named + suffix);
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(folder.file_names(), expected_names) << c.what;
    EXPECT_EQ(file_bytes(folder / (c.named + ".mid")), " 11 \r\n\x1a")
        << c.what << ": the layers of another file";
  }
}

// --replace looks at and removes the outputs of the name given, never its look-alike's.
TEST(CommandLineNames, ReplaceRemovesTheOutputsOfTheNameAsGiven) {
  ScratchFolder folder;
  const std::string named = "L03\u301C";
  const std::string look_alike = "L03\uFF5E";
  write_file_bytes(folder / (named + ".txt"), mesh_file_with(11));
  for (const char* suffix : kOutputSuffixes) {
    write_file_bytes(folder / (named + suffix), "earlier");
    write_file_bytes(folder / (look_alike + suffix), "the look-alike's");
  }
  const ProgramResult result = run_command_line(folder, {"--replace", named + ".txt"});
  EXPECT_EQ(result.exit_code, 0) << result.standard_error;
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(file_bytes(folder / (named + ".mid")), " 11 \r\n\x1a");
  for (const char* suffix : kOutputSuffixes)
    EXPECT_EQ(file_bytes(folder / (look_alike + suffix)), "the look-alike's") << suffix;
}

// Standard error's lines: each failure exactly one line of valid UTF-8 with no control
// character, in the order the files were named.
std::vector<std::string> failure_lines(const std::string& standard_error) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = standard_error.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(standard_error.substr(start, end - start));
  }
  EXPECT_EQ(start, standard_error.size()) << "the last line has no line end";
  return lines;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80         ? 1
                               : (lead >> 5) == 6  ? 2
                               : (lead >> 4) == 14 ? 3
                               : (lead >> 3) == 30 ? 4
                                                   : 0;
    if (length == 0 || at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) >> 6) != 2) return false;
    }
    at += length;
  }
  return true;
}

TEST(CommandLineNames, EachFailureIsOneLineWithTheNameQuoted) {
  ScratchFolder folder;
  write_file_bytes(folder / "n\nl.txt", mesh_file_with(11));
  write_file_bytes(folder / "n\nl.mid", "earlier");
  write_file_bytes(folder / "tab\t.txt", mesh_file_with(11));
  fs::create_directory(folder / "tab\t_2.mif");
  write_file_bytes(folder / "x\xffy.txt", mesh_file_with(11));

  const std::string error_64 =
      "the file already exists; outputs are never overwritten (see --replace)";
  const ProgramResult result =
      run_command_line(folder, {"a\nb.txt", "n\nl.txt", "x\xffy.txt", "it's here.txt"});
  EXPECT_EQ(result.exit_code, 1);
  const std::vector<std::string> lines = failure_lines(result.standard_error);
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "'a'$'\\n''b.txt': error 63 at step 15: file not found",
                "'n'$'\\n''l.txt': error 64 at step 34 creating 'n'$'\\n''l.mid': " + error_64,
                "'x'$'\\377''y.txt': not converted: the name has no form in the Japanese "
                "code page (CP932)",
                "\"it's here.txt\": error 63 at step 15: file not found",
            }));
  for (const std::string& line : lines) {
    EXPECT_TRUE(is_valid_utf8(line)) << line;
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20;
    })) << line;
  }

  const ProgramResult replacing = run_command_line(folder, {"--replace", "tab\t.txt"});
  EXPECT_EQ(replacing.exit_code, 1);
  EXPECT_EQ(replacing.standard_error,
            "'tab'$'\\t''.txt': not converted: 'tab'$'\\t''_2.mif' is a folder; --replace removes "
            "only regular files, so nothing was touched\n");
}

// A usage error names its arguments in quotes, escaped as the failure lines escape them:
// one line, whatever the names hold.
TEST(CommandLineNames, AUsageErrorIsOneLineWithTheNamesQuoted) {
  ScratchFolder folder;
  write_file_bytes(folder / "a\nb.txt", mesh_file_with(11));
  const struct {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {{"a\nb.csv"},
       "the file 'a'$'\\n''b.csv' is not a mesh file FILE.txt: its name must end in \".txt\" "
       "(any letter case) after a name"},
      {{"--no\tsuch"}, "unknown option '--no'$'\\t''such'"},
      {{"a\nb.txt", "./a\nb.txt"}, "the file './a'$'\\n''b.txt' is named twice"},
      {{"plain.txt", "plain.csv"},
       "the file 'plain.csv' is not a mesh file FILE.txt: its name must end in \".txt\" (any "
       "letter case) after a name"},
  };
  for (const auto& c : cases) {
    const ProgramResult result = run_command_line(folder, c.arguments);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.standard_error,
              "zubrik01: " + c.said + "\nTry 'zubrik01 --help' for more information.\n");
  }
}

}  // namespace
}  // namespace zubrik::e2e
