// The converter in a real terminal: a private tmux server with one pane of a given size
// runs the built program in a fresh folder, and the tests type into it with send-keys
// and look at it with capture-pane, the way an operator sits in front of it.
//
// The pane runs a small script that notes the terminal's mode (stty -a) before and after
// the program, the program's process id and its exit code, each in a file of the session
// folder, and then keeps the pane open so that the screen can still be looked at.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace zubrik::terminal {

inline constexpr std::string_view kBaseName = "L03_62M_47";
inline constexpr std::string_view kItemCount = "15";

// What the console shows; rows as capture-pane gives them, trailing blanks removed.
inline constexpr std::string_view kBaseNamePrompt = "ファイル名：(例 L03_62M_47)  ?";
inline constexpr std::string_view kItemCountPrompt =
    "土地利用面積集計項目数([  .htm]にて確認必要)?";
inline constexpr std::string_view kClosingPrompt = "処理終了 ?";
inline constexpr std::string_view kProcessing = "ファイル処理中";
inline constexpr std::string_view kWaitLine = "任意のキーを押してください";
inline constexpr std::string_view kShellPrompt = "shell>";
// The terminal columns a prompt and its "? " take: double-width characters count two.
inline constexpr int kBaseNameAnswerColumn = 31;
inline constexpr int kClosingAnswerColumn = 11;

// The four files of the two layers, in the order the run opens them.
const std::vector<std::string>& layer_file_suffixes();

std::string opening_line(std::string_view base_name);    // "NAME.txt ファイルオープン"
std::string preparing_line(std::string_view base_name);  // "NAMEmif/mid ファイル準備"

struct Cursor {
  int column = -1;
  int row = -1;
  bool shown = false;
};

// The terminal cells of one row: one entry per column, the character drawn there, and
// "" for the right half of a double-width character.
std::vector<std::string> row_cells(std::string_view row);

std::string file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

// The bundled sample mesh file: 100 records of 15 items.
std::filesystem::path sample_file();

// A mesh file big enough that its conversion takes a while: `records` (at most 6400)
// distinct third-level meshes of first-level mesh 5339, 15 area items, and of each
// record's 100 cells `land_cells` (a divisor of 100) land, evenly spread, the rest sea.
std::string large_mesh_file(int records, int land_cells);

// The open terminal's file flags, as /proc shows them for a process's standard input;
// none when they cannot be read.
std::optional<int> terminal_file_flags(int pid);

class TerminalSession {
 public:
  static constexpr std::chrono::milliseconds kDeadline{5000};

  // A fresh folder; nothing runs yet. The program will run in work(), with home() as
  // its home and settings folders.
  TerminalSession();
  // Ends the tmux server (and with it whatever still runs in the pane). The folder is
  // removed when the test passed and kept, named on standard error, when it failed.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  const std::filesystem::path& work() const { return work_; }
  std::filesystem::path operator/(std::string_view name) const { return work_ / std::string(name); }

  void put_sample();  // the sample as kBaseName + ".txt" in work()

  // The same conversion the way a script runs it, through a pipe instead of a terminal:
  // the sample in a folder of its own and the answers, one per line, on standard input.
  // Gives that folder.
  std::filesystem::path run_scripted_conversion(std::string_view answers);

  // Starts the program in a pane of the given size.
  void start(int columns = 80, int rows = 24);

  // Starts an interactive bash with job control in the pane instead, its prompt
  // kShellPrompt, in work() with the program's environment; start_program_in_shell()
  // then types the command that runs the program as a job of it.
  void start_shell(int columns = 80, int rows = 24);
  void start_program_in_shell();
  // The command line that notes the terminal's state in a file of the session folder,
  // to be typed in that shell: stty -a, and the open terminal's file flags, owner and
  // signal, which the program shares with the shell. start() notes them before and after
  // the program by itself.
  static std::string note_terminal_command(std::string_view noted);

  // --- Looking ---------------------------------------------------------------------
  std::vector<std::string> screen();
  Cursor cursor();
  std::string pane_value(std::string_view format);  // a tmux format, e.g. "#{pane_title}"
  std::string screen_dump();                        // for failure messages

  // --- Waiting, until a deadline; on a timeout the result says what the screen held ----
  ::testing::AssertionResult wait_until(const std::function<bool()>& done, std::string_view what,
                                        std::chrono::milliseconds deadline = kDeadline);
  ::testing::AssertionResult wait_for_row(int row, std::string_view text);
  ::testing::AssertionResult wait_for_text(std::string_view text);  // a row holding it
  ::testing::AssertionResult wait_for_cursor(int column, int row);
  // The exit code the script noted; none when the program did not end by the deadline.
  std::optional<int> wait_for_exit(std::chrono::milliseconds deadline = kDeadline);

  // --- Acting ------------------------------------------------------------------------
  void send_keys(std::initializer_list<std::string_view> key_names);  // tmux key names
  void type(std::string_view text);                                   // literal text
  void resize(int columns, int rows);
  void signal_program(int number);
  int program_pid();  // waits for it to be noted; -1 when it is not

  // --- Afterwards --------------------------------------------------------------------
  // The terminal's state as note_terminal_command() notes it.
  std::string terminal_mode_before() const;
  std::string terminal_mode_after() const;
  // A file of that state that a shell command wrote in the session folder.
  std::string terminal_mode(std::string_view noted) const;

 private:
  std::string tmux(const std::vector<std::string>& arguments);
  void start_pane(int columns, int rows, const std::string& script);
  std::string program_environment() const;  // shell assignments
  std::string program_command() const;      // notes its process id, then runs the program
  std::filesystem::path root_;
  std::filesystem::path work_;
  std::filesystem::path home_;
  bool started_ = false;
};

// Terminal tests skip themselves when tmux is not installed.
bool tmux_available();

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed: terminal tests need it";
  }
};

template <typename Case>
class TerminalTestWithCases : public TerminalTest, public ::testing::WithParamInterface<Case> {};

// The three questions of a conversion of the sample.
enum class Question { base_name, item_count, closing };

// Answers the questions before `question` (the sample converts) and waits until it is
// asked. Fails the test when a question does not come.
void go_to(TerminalSession& session, Question question);

// The shell's prompt at the start of the cursor's row, the rest of the row empty.
::testing::AssertionResult wait_for_shell_prompt(TerminalSession& session);
// Types a command line for the shell and waits for its answer on the screen: it shows
// that the shell reads whole lines again. The answer must not be in the command line
// itself ("echo ok $((6*7))", "ok 42"), or its echo would end the wait.
::testing::AssertionResult shell_answers(TerminalSession& session, std::string_view command,
                                         std::string_view answer);

// Checks that every layer file exists and ends with the end-of-file byte 0x1A.
void expect_layer_files_closed(const TerminalSession& session, std::string_view base_name);
// Checks that the terminal is as it was before the program: the same stty settings, the
// normal screen back, the cursor shown.
void expect_terminal_restored(TerminalSession& session);

}  // namespace zubrik::terminal
