// Names typed in a terminal or piped in (UTF-8) reach the file system as typed: the key
// decoder and the answer decoder turn them into CP932 and note them in the typed spellings
// they were given, and the POSIX file system given those spellings gives each CP932 code
// back as the character typed for it, also where one code is the form of two characters.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "host/posix/answer_decoder.h"
#include "host/posix/posix_files.h"
#include "host/posix/terminal_keys.h"
#include "host/posix/typed_spellings.h"

namespace zubrik::host::posix {
namespace {

namespace fs = std::filesystem;

class KeyText final : public TerminalKeySink {
 public:
  void key_code(std::uint8_t code) override { text.push_back(static_cast<char>(code)); }
  void mouse_press() override {}
  void character_refused() override { refused = true; }

  std::string text;  // CP932
  bool refused = false;
};

// The CP932 text the console gets when `typed` (UTF-8) is typed in a terminal.
std::string typed_in_a_terminal(const std::string& typed, TypedSpellings& spellings) {
  TerminalKeyDecoder decoder("UTF-8", spellings);
  KeyText keys;
  decoder.feed(typed, keys);
  EXPECT_FALSE(keys.refused) << typed;
  return keys.text;
}

class AnswerText final : public AnswerSink {
 public:
  void key_code(std::uint8_t code) override { text.push_back(static_cast<char>(code)); }
  void note(std::string_view) override { refused = true; }

  std::string text;  // CP932
  bool refused = false;
};

// The CP932 text the console gets when `typed` (UTF-8) is piped in as an answer line.
std::string piped_in(const std::string& typed, TypedSpellings& spellings) {
  AnswerDecoder decoder("UTF-8", spellings);
  AnswerText answer;
  decoder.feed(typed, answer);
  decoder.finish(answer);
  EXPECT_FALSE(answer.refused) << typed;
  return answer.text;
}

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "zubrik-names-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct TypedCase {
  const char* typed;       // the name as typed, UTF-8
  const char* look_alike;  // the other character of the same CP932 code
};

TEST(TypedNames, TerminalTypingCreatesAndOpensTheNameAsTyped) {
  const TypedCase cases[] = {
      {"a\u301Cb", "a\uFF5Eb"},         {"a\uFF5Eb", "a\u301Cb"}, {"c\u2212d", "c\uFF0Dd"},
      {"e\u2014f", "e\u2015f"},         {"g\u00A2h", "g\uFFE0h"}, {"i\u2016j", "i\u2225j"},
      {"\u00AC\u00A3", "\uFFE2\uFFE1"}, {"\u571F\u5730", ""},
  };
  // One record for the whole table, as the program has: each case is typed over the last.
  TypedSpellings spellings;
  PosixFiles files(spellings);
  for (const TypedCase& c : cases) {
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string name =
        typed_in_a_terminal(folder.path().string() + "/" + c.typed, spellings) + ".mif";
    const HostResult<FileHandle> created = files.create_new(name);
    ASSERT_TRUE(created.ok) << c.typed << ": error " << created.error.host_code;
    files.close(created.value);
    EXPECT_TRUE(fs::exists(folder.path() / (std::string(c.typed) + ".mif"))) << c.typed;
    if (*c.look_alike != '\0') {
      EXPECT_FALSE(fs::exists(folder.path() / (std::string(c.look_alike) + ".mif"))) << c.typed;
    }
    const HostResult<FileHandle> opened = files.open_for_reading(name);
    ASSERT_TRUE(opened.ok) << c.typed << ": the file just created does not open";
    files.close(opened.value);
  }
}

// One CP932 code, two characters: the one typed last counts for the code.
TEST(TypedNames, TheCharacterTypedLastCountsForItsCode) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string folder_name = folder.path().string() + "/";
  TypedSpellings spellings;
  const std::string wave_dash = typed_in_a_terminal(folder_name + "a\u301Cb", spellings);
  const std::string tilde = typed_in_a_terminal(folder_name + "a\uFF5Eb", spellings);
  EXPECT_EQ(wave_dash, tilde) << "both are CP932 0x8160";
  PosixFiles files(spellings);
  const HostResult<FileHandle> created = files.create_new(tilde + ".mid");
  ASSERT_TRUE(created.ok);
  files.close(created.value);
  EXPECT_TRUE(fs::exists(folder.path() / "a\uFF5Eb.mid"));
  EXPECT_FALSE(fs::exists(folder.path() / "a\u301Cb.mid"));
}

// Each window notes into the spellings it was given, and a file system reads only the
// spellings it was given: one given a record the typing never reached creates the name
// with the character the code gives back.
TEST(TypedNames, ANameOpensAsTypedOnlyWithTheSpellingsItWasTypedInto) {
  struct Window {
    const char* name;
    std::string (*type)(const std::string& typed, TypedSpellings& spellings);
  };
  const Window windows[] = {{"terminal", typed_in_a_terminal}, {"pipe", piped_in}};
  for (const Window& window : windows) {
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    TypedSpellings typed_into;
    TypedSpellings untouched;
    const std::string name = window.type(folder.path().string() + "/a\u301Cb", typed_into) + ".mif";

    PosixFiles files_of_other_spellings(untouched);
    const HostResult<FileHandle> look_alike = files_of_other_spellings.create_new(name);
    ASSERT_TRUE(look_alike.ok) << window.name;
    files_of_other_spellings.close(look_alike.value);
    EXPECT_TRUE(fs::exists(folder.path() / "a\uFF5Eb.mif")) << window.name;

    PosixFiles files(typed_into);
    const HostResult<FileHandle> created = files.create_new(name);
    ASSERT_TRUE(created.ok) << window.name << ": error " << created.error.host_code;
    files.close(created.value);
    EXPECT_TRUE(fs::exists(folder.path() / "a\u301Cb.mif")) << window.name;
  }
}

// The UTF-32LE bytes of `characters`, as as_typed gives them.
std::string utf32le(std::u32string_view characters) {
  std::string bytes;
  for (const char32_t character : characters) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((character >> (8 * i)) & 0xFF);
  }
  return bytes;
}

// Each character and each code is converted once and kept: asked again in any order, in
// between typing of either character of a code, the answers are what the first asking gave.
TEST(TypedNames, AnswersKeptFromTheConverterAreTheConvertersAnswersEveryTime) {
  struct Asked {
    const char* what;
    std::u32string typed;  // noted before the name is asked for
    std::string cp932;     // the name
    std::optional<std::u32string> as_typed;
  };
  const Asked asked[] = {
      {"plain letters", U"", "ab", U"ab"},
      {"the code of two, nothing typed", U"", "a\x81\x60", U"a\uFF5E"},
      {"the wave dash typed", U"\u301C", "a\x81\x60", U"a\u301C"},
      {"asked again", U"", "\x81\x60\x81\x60", U"\u301C\u301C"},
      {"the tilde typed, which the code gives back", U"\uFF5E", "a\x81\x60", U"a\uFF5E"},
      {"the wave dash again", U"\u301C", "\x81\x60", U"\u301C"},
      {"yen sign typed for 0x5C", U"\u00A5", "x\\y", U"x\u00A5y"},
      {"backslash typed, which 0x5C gives back", U"\\", "x\\y", U"x\\y"},
      {"half-width katakana", U"", "\xB1", U"\uFF71"},
      {"a kanji", U"", "\x88\x9F", U"\u4E9C"},
      {"no character at 0x80", U"", "a\x80", std::nullopt},
      {"asked again", U"", "\x80", std::nullopt},
      {"a lead byte at the end", U"", "a\x81", std::nullopt},
  };
  TypedSpellings spellings;
  for (const Asked& test : asked) {
    spellings.note(utf32le(test.typed));
    const std::optional<std::string> got = spellings.as_typed(test.cp932);
    ASSERT_EQ(got.has_value(), test.as_typed.has_value()) << test.what;
    if (got) {
      EXPECT_EQ(*got, utf32le(*test.as_typed)) << test.what;
    }
  }
}

}  // namespace
}  // namespace zubrik::host::posix
