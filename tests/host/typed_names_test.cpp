// Names typed in a terminal or piped in (UTF-8) reach the file system as typed: the key
// decoder and the answer decoder turn them into CP932 and note them in the typed spellings
// they were given, and the POSIX file system given those spellings gives each CP932 code
// back as the character typed for it, also where one code is the form of two characters.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace zubrik::host::posix
