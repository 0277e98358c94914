// The console window itself, as an operator meets it: the first question as it looks
// (against a golden image), what the copy commands put on the clipboard, the editing
// keys and Japanese typing, and the window's size limit and scroll bars.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "wine_desktop.h"

namespace zubrik::wine {
namespace {

namespace fs = std::filesystem;

const std::string kBaseNameRow = "ファイル名：(例 L03_62M_47)  ?";

struct WindowPlace {
  int left = 0, top = 0, right = 0, bottom = 0;
  int client_width = 0, client_height = 0, client_x = 0, client_y = 0;
  int vertical_bar = -1, horizontal_bar = -1;
};

WindowPlace place_of(const std::string& line) {
  std::istringstream fields(line);
  std::string word;
  WindowPlace place;
  fields >> word >> place.left >> place.top >> place.right >> place.bottom >> word >>
      place.client_width >> place.client_height >> place.client_x >> place.client_y >> word >>
      place.vertical_bar >> place.horizontal_bar;
  return place;
}

TEST(ConsoleWindow, TheFirstQuestionLooksAsItShould) {
  ZUBRIK_NEED_WINE_DESKTOP();
  ProgramSession session;
  session.start();
  session.wait_for_row(kBaseNameRow);
  const WindowPlace place = place_of(WineDesktop::tool({"window", "Zubrik01"}).output);
  EXPECT_EQ(place.left, 0);  // at the top-left of the screen
  EXPECT_EQ(place.top, 0);
  EXPECT_EQ(place.client_width, 640);  // 80 x 24 cells of 8 x 16
  EXPECT_EQ(place.client_height, 384);
  EXPECT_EQ(place.vertical_bar + place.horizontal_bar, 0);

  // The client area, with the caret's cell (row 0, column 31) blacked out: it blinks.
  const fs::path shot = session / "first-question.png";
  const fs::path root = session / "root.png";
  run_command({"import", "-window", "root", root.string()});
  run_command({"convert", root.string(), "-crop",
               "640x384+" + std::to_string(place.client_x) + "+" + std::to_string(place.client_y),
               "+repage", "-fill", "black", "-draw", "rectangle 248,0 255,15", shot.string()});
  const fs::path golden = fs::path(ZUBRIK_GOLDEN) / "first-question.png";
  // ZUBRIK_UPDATE_GOLDEN=1 takes this run's picture as the golden one (look at it first).
  if (std::getenv("ZUBRIK_UPDATE_GOLDEN") != nullptr)
    fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
  const CommandResult compared = run_command(
      {"sh", "-c",
       "compare -metric AE '" + shot.string() + "' '" + golden.string() + "' null: 2>&1"});
  EXPECT_EQ(compared.output, "0") << "pixels differ from " << golden << "; see " << shot;
}

TEST(ConsoleWindow, TheCopyCommandsPutTheScreenOnTheClipboard) {
  ZUBRIK_NEED_WINE_DESKTOP();
  ProgramSession session;
  session.start();
  session.wait_for_row(kBaseNameRow);
  session.type("abc");
  session.wait_for_row(kBaseNameRow + " abc");

  std::map<std::string, std::string> formats;
  std::istringstream lines(WineDesktop::tool({"clipboard"}).output);
  for (std::string format, hex; lines >> format >> hex;) formats[format] = bytes_of_hex(hex);
  // CP932 bytes, the row without its trailing blanks, CR LF; marked as Japanese.
  EXPECT_EQ(formats["text"], cp932_from_utf8(kBaseNameRow + " abc\r\n"));
  EXPECT_EQ(formats["locale"], std::string("\x11\x04\x00\x00", 4));
  EXPECT_EQ(formats["unicode"].substr(0, 12),
            std::string("\xD5\x30\xA1\x30\xA4\x30\xEB\x30\x0D\x54\x1A\xFF", 12))
      << "ファイル名： in UTF-16";

  session.keys({"alt+space", "y", "m"});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(WineDesktop::tool({"picture"}).output.substr(0, 16), "picture 640 384 ");
}

TEST(ConsoleWindow, AClipboardHeldByAnotherProgramIsSaidInABox) {
  ZUBRIK_NEED_WINE_DESKTOP();
  ProgramSession session;
  session.start();
  session.wait_for_row(kBaseNameRow);
  const fs::path release = session / "clipboard.release";
  const pid_t holder = fork();
  if (holder == 0)
    _exit(WineDesktop::tool({"hold-clipboard", WineDesktop::windows_path(release)}).exit_code);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  session.keys({"alt+space", "y", "t"});
  // "クリップボードをオープンできません", captioned with the program file name and ".EXE".
  std::string box;
  for (int i = 0; i < 100 && box.empty(); ++i) {
    box = run_command({"xdotool", "search", "--onlyvisible", "--name", "^Zubrik01\\.EXE$"}).output;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::ofstream(release.string());
  waitpid(holder, nullptr, 0);
  ASSERT_FALSE(box.empty()) << "no message box";
  box = box.substr(0, box.find('\n'));
  run_command({"xdotool", "windowfocus", "--sync", box});
  run_command({"xdotool", "key", "Return"});
  // The window goes on: the copy works again once the clipboard is free.
  session.type("ok");
  session.wait_for_row(kBaseNameRow + " ok");
}

TEST(ConsoleWindow, EditingKeysAndJapaneseTypingChangeTheAnswer) {
  ZUBRIK_NEED_WINE_DESKTOP();
  ProgramSession session;
  session.start();
  session.wait_for_row(kBaseNameRow);
  const struct {
    std::string typed;
    std::vector<std::string> keys;
    std::string then;
    std::string answer;
  } edits[] = {
      {"abc", {"Left", "Left"}, "X", "aXbc"},
      {"abc", {"Home"}, "X", "Xabc"},
      {"abc", {"Home", "Delete"}, "", "bc"},
      {"abc", {"Left", "BackSpace"}, "", "ac"},
      {"abc", {"Home", "End"}, "X", "abcX"},
      {"abc", {"KP_Begin"}, "", ""},             // Clear erases the entry
      {"abc", {"F1", "Up", "Next"}, "", "abc"},  // function keys and the like do nothing
      {"abc", {"Insert", "Home"}, "XY", "XYc"},  // overwriting
  };
  for (const auto& edit : edits) {
    session.type(edit.typed);
    session.keys(edit.keys);
    session.type(edit.then);
    const std::vector<std::string> rows = session.wait_for_screen(
        [&](const std::vector<std::string>& rows) { return !rows.empty(); });
    EXPECT_EQ(rows.front(), kBaseNameRow + (edit.answer.empty() ? "" : " " + edit.answer))
        << edit.typed << " then keys " << edit.keys.front();
    session.keys({"shift+Home"});  // erases the entry for the next case
  }
  session.keys({"Insert"});  // inserting again

  // Japanese through the input path a Unicode window gets: lead byte first, a double-byte
  // character taken whole by the cursor keys.
  session.type_unicode("テスト");
  session.keys({"Left"});
  session.type("X");
  session.wait_for_row(kBaseNameRow + " テスXト");
}

TEST(ConsoleWindow, NeverGrowsBeyondTheScreenAndScrollsWhenSmaller) {
  ZUBRIK_NEED_WINE_DESKTOP();
  ProgramSession session;
  session.start();
  session.wait_for_row(kBaseNameRow);
  const WindowPlace full = place_of(WineDesktop::tool({"window", "Zubrik01"}).output);
  const int frame_width = full.right - full.left - full.client_width;
  const int frame_height = full.bottom - full.top - full.client_height;

  const struct {
    int width, height;
    int vertical_bar, horizontal_bar;
    int client_width, client_height;
  } sizes[] = {
      {400, 300, 1, 1, -1, -1},                                      // both bars
      {2000, 2000, 0, 0, 640, 384},                                  // no larger than full
      {640 + frame_width, 384 - 16 + frame_height, 0, 0, 640, 368},  // one row short: no bar
      {640 + frame_width, 384 - 40 + frame_height, 1, -1, -1, -1},   // more: the vertical bar
      {full.right - full.left, full.bottom - full.top, 0, 0, 640, 384},
  };
  for (const auto& size : sizes) {
    const WindowPlace place =
        place_of(WineDesktop::tool({"resize", "Zubrik01", std::to_string(size.width),
                                    std::to_string(size.height)})
                     .output);
    const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height);
    EXPECT_EQ(place.vertical_bar, size.vertical_bar) << what;
    if (size.horizontal_bar >= 0) {
      EXPECT_EQ(place.horizontal_bar, size.horizontal_bar) << what;
    }
    if (size.client_width >= 0) {
      EXPECT_EQ(place.client_width, size.client_width) << what;
    }
    if (size.client_height >= 0) {
      EXPECT_EQ(place.client_height, size.client_height) << what;
    }
    EXPECT_LE(place.client_width, 640) << what;
    EXPECT_LE(place.client_height, 384) << what;
  }
}

}  // namespace
}  // namespace zubrik::wine
