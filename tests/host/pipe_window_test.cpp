// The pipe window: the transcript it writes, the prompt written before a wait, and the
// key codes it reads from its input, one character per wait and never at a message check.
#include "host/posix/pipe_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/posix/typed_spellings.h"

namespace zubrik::host::posix {
namespace {

class EventRecorder final : public WindowEvents {
 public:
  void key_code(std::uint8_t code) override { codes.push_back(code); }
  void double_click() override { ++double_clicks; }
  void window_closed() override { ++closes; }

  std::vector<std::uint8_t> codes;
  int double_clicks = 0;
  int closes = 0;
};

// A pipe window between the test and itself: the test writes the window's input and
// reads its transcript, and controls the screen the window was given.
class PipeRig {
 public:
  explicit PipeRig(bool input_echoed) {
    EXPECT_EQ(::pipe(input_), 0);
    EXPECT_EQ(::pipe(output_), 0);
    EXPECT_EQ(::pipe(notes_), 0);
    EXPECT_EQ(::fcntl(output_[0], F_SETFL, O_NONBLOCK), 0);
    EXPECT_EQ(::fcntl(notes_[0], F_SETFL, O_NONBLOCK), 0);
    screen_.bytes.fill(' ');
    window =
        std::make_unique<PipeWindow>(input_[0], output_[1], notes_[1], input_echoed, spellings_);
    window->attach(screen_);
  }
  ~PipeRig() {
    window.reset();
    for (const int fd : {input_[0], input_[1], output_[0], output_[1], notes_[0], notes_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  PipeRig(const PipeRig&) = delete;
  PipeRig& operator=(const PipeRig&) = delete;

  void type(const std::string& bytes) {
    EXPECT_EQ(::write(input_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  void end_input() {
    ::close(input_[1]);
    input_[1] = -1;
  }

  // What the window wrote since the last call.
  std::string transcript() { return all_of(output_[0]); }
  // The notes it wrote (on standard error) since the last call.
  std::string notes() { return all_of(notes_[0]); }

  // Writes on the screen at the console cursor, as the console does.
  void write_at_cursor(const std::string& cp932) {
    for (const char byte : cp932) {
      screen_.bytes[screen_.cursor_row * ScreenImage::kColumns + screen_.cursor_column++] =
          static_cast<std::uint8_t>(byte);
    }
  }

  // A question as the console asks it: the prompt, the answer typed key by key onto the
  // screen until Enter, then the row finished.
  void ask(const std::string& prompt) {
    write_at_cursor(prompt);
    for (int keys = 0; keys < 100; ++keys) {
      EventRecorder events;
      window->handle_messages(events, true);
      ASSERT_EQ(events.closes, 0);
      ASSERT_FALSE(events.codes.empty()) << "a wait delivers something";
      if (events.codes == std::vector<std::uint8_t>{13}) break;
      write_at_cursor(std::string(events.codes.begin(), events.codes.end()));
    }
    window->row_finished(cursor_row_text());
    ++screen_.cursor_row;
    screen_.cursor_column = 0;
  }

  std::string cursor_row_text() const {
    std::string text(reinterpret_cast<const char*>(screen_.bytes.data()) +
                         screen_.cursor_row * ScreenImage::kColumns,
                     ScreenImage::kColumns);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // The key codes each wait delivers, until the end of input closes the window.
  std::vector<std::vector<std::uint8_t>> waits_until_closed() {
    std::vector<std::vector<std::uint8_t>> waits;
    for (int wait = 0; wait < 100; ++wait) {
      EventRecorder events;
      window->handle_messages(events, true);
      if (events.closes != 0) {
        EXPECT_TRUE(events.codes.empty());
        EXPECT_EQ(events.closes, 1);
        return waits;
      }
      waits.push_back(events.codes);
    }
    ADD_FAILURE() << "the end of input never closed the window";
    return waits;
  }

  std::unique_ptr<PipeWindow> window;

 private:
  static std::string all_of(int descriptor) {
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
      if (got <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }

  int input_[2] = {-1, -1};
  int output_[2] = {-1, -1};
  int notes_[2] = {-1, -1};
  ScreenImage screen_;
  TypedSpellings spellings_;
};

using Waits = std::vector<std::vector<std::uint8_t>>;

// The transcripts are checked in UTF-8.
class PipeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::strcmp(locale_character_set(), "UTF-8") != 0) {
      GTEST_SKIP() << "the locale's character set is " << locale_character_set();
    }
  }
};

TEST_F(PipeWindowTest, FinishedRowsBecomeLinesInUtf8) {
  PipeRig rig(false);
  rig.window->row_finished("abc");
  rig.window->row_finished("");
  rig.window->row_finished("\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc");  // ファイル名
  EXPECT_EQ(rig.transcript(), "abc\n\nファイル名\n");
}

// An unassigned double-byte code is unshowable as a whole: its trail byte, a letter on
// its own, must not turn up in the transcript.
TEST_F(PipeWindowTest, AnUnassignedDoubleByteCodeShowsAsUnshowable) {
  PipeRig rig(false);
  rig.window->row_finished("x\x85\x40y");
  EXPECT_THAT(rig.transcript(), ::testing::AnyOf("x?y\n", "x??y\n"));
}

TEST_F(PipeWindowTest, APromptIsWrittenBeforeTheWaitAndOnlyOnce) {
  PipeRig rig(false);
  rig.type("ab\n");
  rig.write_at_cursor("Name? ");
  EventRecorder events;
  rig.window->handle_messages(events, true);
  EXPECT_EQ(rig.transcript(), "Name? ");
  EXPECT_EQ(events.codes, std::vector<std::uint8_t>{'a'});

  // Later waits of the same entry add nothing; the rest of the row follows when it is
  // finished.
  rig.write_at_cursor("a");
  rig.window->handle_messages(events, true);
  rig.write_at_cursor("b");
  rig.window->handle_messages(events, true);
  EXPECT_EQ(rig.transcript(), "");
  rig.window->row_finished(rig.cursor_row_text());
  EXPECT_EQ(rig.transcript(), "ab\n");
  EXPECT_EQ(events.codes, (std::vector<std::uint8_t>{'a', 'b', 13}));
}

TEST_F(PipeWindowTest, TwoQuestionsGiveTwoLines) {
  struct Case {
    bool input_echoed;
    std::string transcript;
  };
  // When the input is echoed, the echo has put the answer and its line end out already.
  const Case cases[] = {
      {false, "count? 12\n処理? ok\n"},
      {true, "count? 処理? "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input_echoed ? "echoed" : "not echoed");
    PipeRig rig(c.input_echoed);
    rig.type("12\nok\n");
    rig.ask("count? ");
    rig.ask("\x8f\x88\x97\x9d? ");  // 処理
    EXPECT_EQ(rig.transcript(), c.transcript);
  }
}

TEST_F(PipeWindowTest, EachWaitDeliversOneCharacter) {
  struct Case {
    const char* name;
    std::string input;
    Waits waits;
  };
  const Case cases[] = {
      {"LF", "\n", {{13}}},
      {"CR LF", "\r\n", {{13}}},
      {"CR alone", "\r", {{13}}},
      {"two CR LF", "\r\n\r\n", {{13}, {13}}},
      {"two LF", "\n\n", {{13}, {13}}},
      {"LF CR", "\n\r", {{13}, {13}}},
      {"CR CR LF", "\r\r\n", {{13}, {13}}},
      {"a line", "ab\r\ncd", {{'a'}, {'b'}, {13}, {'c'}, {'d'}}},
      {"a double-byte character at once", "テa", {{0x83, 0x65}, {'a'}}},
      {"half-width katakana", "ｱ", {{0xB1}}},
      {"characters with no CP932 form are refused", "😀é\n", {{'?'}, {'?'}, {13}}},
      {"control codes as they are", "\x03\t", {{3}, {9}}},
      {"no input at all", "", {}},
  };
  for (const Case& c : cases) {
    PipeRig rig(false);
    rig.type(c.input);
    rig.end_input();
    EXPECT_EQ(rig.waits_until_closed(), c.waits) << c.name;
  }
}

TEST_F(PipeWindowTest, ACrLfPairSplitBetweenWaitsIsOneEnter) {
  PipeRig rig(false);
  rig.type("\r");
  EventRecorder events;
  rig.window->handle_messages(events, true);
  rig.type("\nx");
  rig.window->handle_messages(events, true);
  EXPECT_EQ(events.codes, (std::vector<std::uint8_t>{13, 'x'}));
}

TEST_F(PipeWindowTest, AMessageCheckReadsNothing) {
  PipeRig rig(false);
  rig.type("a\n");
  rig.end_input();
  rig.write_at_cursor("Name? ");
  EventRecorder events;
  rig.window->handle_messages(events, false);
  EXPECT_TRUE(events.codes.empty());
  EXPECT_EQ(events.closes, 0);
  EXPECT_EQ(rig.transcript(), "");
  // The input is all still there for the waits.
  EXPECT_EQ(rig.waits_until_closed(), (Waits{{'a'}, {13}}));
}

TEST_F(PipeWindowTest, TheEndOfInputClosesTheWindowForGood) {
  PipeRig rig(false);
  rig.type("a");
  rig.end_input();
  rig.write_at_cursor("Name? ");
  EventRecorder events;
  rig.window->handle_messages(events, true);
  rig.write_at_cursor("a");
  rig.window->handle_messages(events, true);
  rig.window->handle_messages(events, true);
  EXPECT_EQ(events.codes, std::vector<std::uint8_t>{'a'});
  EXPECT_EQ(events.closes, 2);
  // The question's row never finished; closing the window still gives it its line.
  rig.window->close();
  EXPECT_EQ(rig.transcript(), "Name? a\n");
}

// A character the answer cannot hold comes as "?", its note on the notes' descriptor,
// and the line end after an unfinished one is still the line's own Enter.
TEST_F(PipeWindowTest, ARefusedCharacterComesAsAQuestionMarkWithANote) {
  PipeRig rig(false);
  rig.type("A\xe5\x9c\n15\n");
  rig.end_input();
  EXPECT_EQ(rig.waits_until_closed(), (Waits{{'A'}, {'?'}, {13}, {'1'}, {'5'}, {13}}));
  EXPECT_NE(rig.notes().find("E5 9C"), std::string::npos);
  EXPECT_EQ(rig.transcript(), "");
}

TEST_F(PipeWindowTest, ACharacterUnfinishedWhenTheInputEndsGetsANote) {
  PipeRig rig(false);
  rig.type("A\xe3\x81");
  rig.end_input();
  EXPECT_EQ(rig.waits_until_closed(), (Waits{{'A'}}));
  EXPECT_NE(rig.notes().find("E3 81"), std::string::npos);
}

// The entry refuses a key only when the answer would pass its 255 bytes: the input ends
// there, with a note, rather than the cut answer being taken; also when the refused key
// is the "?" of a character left unfinished by the line end, whose Enter came with it.
TEST_F(PipeWindowTest, AKeyTheEntryRefusesEndsTheInput) {
  for (const std::string input : {"ab\n", "\xe5\x9c\n"}) {
    PipeRig rig(false);
    rig.type(input);
    EventRecorder events;
    rig.window->handle_messages(events, true);
    rig.window->beep();
    rig.window->handle_messages(events, true);
    EXPECT_EQ(events.codes.size(), 1u);
    EXPECT_EQ(events.closes, 1);
    EXPECT_NE(rig.notes().find("longer than the entry's 255 bytes"), std::string::npos);
  }
}

}  // namespace
}  // namespace zubrik::host::posix
