/*
 * Runs the console program in a tmux pane, types into it and reads back its screen, cursor and
 * exit code for the terminal tests. Each session owns a temporary folder that holds the tmux
 * socket, the scripts, the work folder and the notes through which the pane's shell reports to the
 * test: process id, terminal modes, exit code. start() or start_shell() must come before keys are
 * sent or the screen is read. What happens in the pane runs beside the test, so the waiting
 * methods poll until the expected state shows or a deadline passes. The free functions at the end
 * combine these steps into checks that several tests share.
 */
#include "terminal/terminal_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zubrik::terminal {
namespace fs = std::filesystem;
namespace {

constexpr std::chrono::milliseconds kPollInterval{10};
constexpr const char* kSessionName = "zubrik";

// The environment minus TMUX, so that a developer running the tests inside tmux does not
// get their own server talked to.
std::vector<char*> environment_without_tmux() {
  // The pointers are borrowed from environ, so the list holds only while the environment is
  // unchanged. The compared prefixes include the equals sign, so another variable that merely
  // begins with TMUX, such as TMUX_TMPDIR, is passed on.
  std::vector<char*> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "TMUX=", 5) != 0 &&
        std::strncmp(*variable, "TMUX_PANE=", 10) != 0) {
      variables.push_back(*variable);
    }
  }
  // The spawn call finds the end of the list by this null.
  variables.push_back(nullptr);
  return variables;
}

struct CommandResult {
  // Stays -1 when the command could not be started, and is set to -1 when a signal ended it.
  int status = -1;
  std::string output;  // standard output and standard error
};

// Runs a command to its end with empty input and both output streams gathered in one string. The
// first argument is looked up in PATH, so the list must not be empty.
CommandResult run_command(const std::vector<std::string>& arguments) {
  int channel[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copies made by dup2 below
  // lose that flag and stay open as its output.
  if (::pipe2(channel, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  // The spawn call wants char* but does not write to the strings; the pointers stay valid because
  // the caller's arguments outlive the call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> variables = environment_without_tmux();
  pid_t child = -1;
  // The error comes back as the return value, not in errno.
  const int spawned =
      posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), variables.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(channel[1]);
  CommandResult result;
  if (spawned != 0) {
    ::close(channel[0]);
    result.output = "cannot start " + arguments[0];
    return result;
  }
  char buffer[4096];
  // Reads to the end of the output before waiting for the child: a child with more output than the
  // pipe holds would block in its write, and waiting first would then never end. The end is only
  // seen because the parent closed its own write end above.
  for (;;) {
    const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Makes one shell word of any text. A single quote cannot stand inside single quotes, so each one
// closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string trimmed_right(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// East Asian wide characters, as far as the console's texts go: the CJK blocks, kana,
// Hangul and the full-width forms.
bool is_wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

// Gives an empty string for a file that cannot be read and reports nothing, unlike file_bytes(),
// which fails the test. Callers that poll or compare notes must check for empty themselves.
std::string read_text_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

const std::vector<std::string>& layer_file_suffixes() {
  static const std::vector<std::string> suffixes{".mif", ".mid", "_2.mif", "_2.mid"};
  return suffixes;
}

std::string opening_line(std::string_view base_name) {
  return std::string(base_name) + ".txt ファイルオープン";
}

std::string preparing_line(std::string_view base_name) {
  return std::string(base_name) + "mif/mid ファイル準備";
}

// Splits a UTF-8 row into terminal columns, so that an index into the result is a column and its
// size is the row's width. A wide character gives its text and then an empty cell for its second
// column.
std::vector<std::string> row_cells(std::string_view row) {
  std::vector<std::string> cells;
  std::size_t index = 0;
  while (index < row.size()) {
    const auto lead = static_cast<unsigned char>(row[index]);
    // The lead byte gives the length. For "：", the bytes EF BC 9A, it is 3; the mask 0x0F leaves
    // 0xF, and six bits from each following byte make 0xFF1A, a wide character. The min below
    // keeps a sequence cut off at the end of the row from reading past it.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    length = std::min(length, row.size() - index);
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(row[index + k]) & 0x3F);
    cells.emplace_back(row.substr(index, length));
    if (is_wide(c)) cells.emplace_back();
    index += length;
  }
  return cells;
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

fs::path sample_file() { return fs::path(ZUBRIK_SAMPLES) / "L03_62M_47.txt"; }

// Builds an input file in memory with a title line and fixed-width records. land_cells must be
// from 1 to 100, since the spacing is used as a divisor. The count is exact only when it divides
// 100: 10 marks cells 3, 13 up to 93, but 30 gives spacing 3 and marks 34 cells.
std::string large_mesh_file(int records, int land_cells) {
  const int spacing = 100 / land_cells;
  std::string file = "L03-b synthetic large file\r\n";
  for (int index = 0; index < records; ++index) {
    // Index 2999 has second_level 29, which gives the digits 3 and 5 and the rest 99, so the code
    // is 53393599. The code keeps eight digits up to 8000 records; beyond that second_level / 8
    // takes two digits and shifts all later columns.
    const int second_level = index / 100;
    char mesh_code[16];  // eight digits for the records allowed
    std::snprintf(mesh_code, sizeof mesh_code, "5339%d%d%02d", second_level / 8, second_level % 8,
                  index % 100);
    std::string record = "13101" + std::string(mesh_code) + "     ";
    for (int item = 1; item <= 15; ++item) {
      char field[8];
      std::snprintf(field, sizeof field, "%7d", item * 1000 + index % 1000);
      record += field;
    }
    record += "      0";
    // Taking 3 modulo the spacing too keeps the test true for small spacings: with spacing 1 both
    // sides are 0 and every cell is marked.
    for (int cell = 0; cell < 100; ++cell) record += cell % spacing == 3 % spacing ? '7' : 'F';
    file += record + "\r\n";
  }
  return file;
}

// Reads the flags of the process's standard input from Linux's /proc, where they are written in
// octal. Gives no value when the process is gone or the line is not there.
std::optional<int> terminal_file_flags(int pid) {
  std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/0");
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("flags:", 0) == 0)
      return static_cast<int>(std::stol(line.substr(6), nullptr, 8));
  }
  return std::nullopt;
}

bool tmux_available() {
  // Asked once for the whole test program; later calls reuse the answer.
  static const bool available = run_command({"tmux", "-V"}).status == 0;
  return available;
}

/* ==== the session ==== */

TerminalSession::TerminalSession() {
  std::string pattern = (fs::temp_directory_path() / "zubrik-terminal-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name only after
  // this call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  work_ = root_ / "work";
  home_ = root_ / "home";
  fs::create_directories(work_);
  // A home of its own keeps the user's settings from reaching the program, and the program's from
  // reaching the user.
  fs::create_directories(home_ / ".config");
  fs::create_directories(home_ / "xdg");
}

TerminalSession::~TerminalSession() {
  // The server goes first, so that nothing in the pane is still using the folder when it is
  // removed.
  if (started_) tmux({"kill-server"});
  if (::testing::Test::HasFailure()) {
    std::cerr << "kept the folder of the failed test: " << root_.string() << "\n";
    return;
  }
  // With an error code remove_all reports a failed removal here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void TerminalSession::put_sample() {
  fs::copy_file(sample_file(), work_ / (std::string(kBaseName) + ".txt"));
}

// Runs the program without a terminal, its answers read from a file, to get complete output files
// to compare with. It works in a folder apart from work(), so both runs can use the same base
// name. A failed run fails the test but the folder is still returned.
fs::path TerminalSession::run_scripted_conversion(std::string_view answers) {
  const fs::path folder = root_ / "scripted";
  fs::create_directories(folder);
  fs::copy_file(sample_file(), folder / (std::string(kBaseName) + ".txt"));
  write_file_bytes(root_ / "answers", answers);
  // After the script, sh takes the words as $0 for the program, $1 for the folder, $2 for the
  // answers and $3 for the home. exec makes the exit status the program's own; standard output is
  // dropped, so run.output holds error text only.
  const CommandResult run = run_command(
      {"sh", "-c",
       "cd \"$1\" && HOME=\"$3\" XDG_CONFIG_HOME=\"$3/.config\" XDG_CONFIG_DIRS=\"$3/xdg\" "
       "exec \"$0\" < \"$2\" > /dev/null",
       ZUBRIK_BINARY, folder.string(), (root_ / "answers").string(), home_.string()});
  EXPECT_EQ(run.status, 0) << run.output;
  return folder;
}

// Sends one command to this session's own server, chosen by the socket in its folder, so that
// tests running side by side do not meet. The exit status is dropped: when tmux fails, its message
// is returned as the output.
std::string TerminalSession::tmux(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"tmux", "-S", (root_ / "tmux.socket").string(), "-f",
                                   (root_ / "tmux.conf").string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_command(command).output;
}

std::string TerminalSession::program_environment() const {
  const std::string home = home_.string();
  return "HOME=" + shell_quoted(home) + " XDG_CONFIG_HOME=" + shell_quoted(home + "/.config") +
         " XDG_CONFIG_DIRS=" + shell_quoted(home + "/xdg") + " LANG=C.UTF-8 LC_ALL=C.UTF-8";
}

// The inner sh writes its process id and then becomes the program through exec, which keeps the
// id, so the noted number is the program's own. The script is in single quotes so that $$, $0 and
// $1 are expanded by that inner sh and not by the shell reading the line.
std::string TerminalSession::program_command() const {
  return "sh -c 'echo $$ > \"$1\"; exec \"$0\"' " + shell_quoted(ZUBRIK_BINARY) + " " +
         shell_quoted((root_ / "program.pid").string());
}

void TerminalSession::start_pane(int columns, int rows, const std::string& script) {
  // No status line: the pane is the whole window, so a resize reaches the program as is.
  write_file_bytes(root_ / "tmux.conf", "set -g status off\nset -g default-terminal screen\n");
  // Notes the terminal's settings in the file named by $1, then appends what the helper program
  // prints, so one text comparison covers both.
  write_file_bytes(
      root_ / "note_terminal",
      "stty -a > \"$1\" && exec " + shell_quoted(ZUBRIK_TERMINAL_FILE_STATE) + " >> \"$1\"\n");
  write_file_bytes(root_ / "session.sh", script);
  // Set before tmux runs, so that the destructor also stops a server whose start was reported as
  // failed.
  started_ = true;
  const std::string output =
      tmux({"new-session", "-d", "-s", kSessionName, "-x", std::to_string(columns), "-y",
            std::to_string(rows), "sh " + (root_ / "session.sh").string()});
  if (!output.empty()) ADD_FAILURE() << "tmux new-session said: " << output;
}

// Writes a script that runs the program once between two notes of the terminal mode. The order
// matters: mode_after is complete before exit_code appears, so after wait_for_exit() both modes
// can be compared.
void TerminalSession::start(int columns, int rows) {
  const std::string root = shell_quoted(root_.string());
  std::string script;
  script += "cd " + shell_quoted(work_.string()) + " || exit 1\n";
  script += "sh " + root + "/note_terminal " + root + "/mode_before\n";
  script += program_environment() + " " + program_command() + "\n";
  // Must directly follow the program, as the next command overwrites $?. A program ended by a
  // signal gives 128 plus its number.
  script += "code=$?\n";
  script += "sh " + root + "/note_terminal " + root + "/mode_after\n";
  // The rename makes exit_code appear with its content complete; writing it directly would let the
  // polling test find it still empty.
  script += "echo $code > " + root + "/exit_code.part && mv " + root + "/exit_code.part " + root +
            "/exit_code\n";
  script += "echo \"exit code $code\"\n";
  // Keeps the pane alive, so that the screen and cursor can still be read after the program ended.
  script += "exec sleep 600\n";
  start_pane(columns, rows, script);
}

// Opens an interactive shell, and with it job control, instead of running the program. No mode and
// no exit code are noted here, so wait_for_exit() does not apply; tests ask the shell itself.
void TerminalSession::start_shell(int columns, int rows) {
  std::string script;
  script += "cd " + shell_quoted(work_.string()) + " || exit 1\n";
  script += "export " + program_environment() +
            " HISTFILE=/dev/null PS1=" + shell_quoted(std::string(kShellPrompt) + " ") + "\n";
  script += "exec bash --norc --noprofile -i\n";
  start_pane(columns, rows, script);
}

void TerminalSession::start_program_in_shell() {
  type(program_command());
  send_keys({"Enter"});
}

// The shell runs in work(), one folder below the session folder.
std::string TerminalSession::note_terminal_command(std::string_view noted) {
  return "sh ../note_terminal ../" + std::string(noted);
}

// Rows lose their trailing blanks, so texts compared with them must have none either.
std::vector<std::string> TerminalSession::screen() {
  std::vector<std::string> rows;
  std::istringstream lines(tmux({"capture-pane", "-p", "-t", kSessionName}));
  for (std::string line; std::getline(lines, line);) rows.push_back(trimmed_right(line));
  return rows;
}

std::string TerminalSession::pane_value(std::string_view format) {
  std::string value = tmux({"display-message", "-p", "-t", kSessionName, std::string(format)});
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

Cursor TerminalSession::cursor() {
  std::istringstream values(pane_value("#{cursor_x} #{cursor_y} #{cursor_flag}"));
  Cursor cursor;
  int shown = 0;
  values >> cursor.column >> cursor.row >> shown;
  cursor.shown = shown == 1;
  return cursor;
}

std::string TerminalSession::screen_dump() {
  std::string dump = "the screen:\n";
  const std::vector<std::string> rows = screen();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    dump += (row < 10 ? " " : "") + std::to_string(row) + "|" + rows[row] + "\n";
  }
  const Cursor now = cursor();
  dump += "cursor at column " + std::to_string(now.column) + ", row " + std::to_string(now.row) +
          (now.shown ? ", shown" : ", hidden");
  return dump;
}

::testing::AssertionResult TerminalSession::wait_until(const std::function<bool()>& done,
                                                       std::string_view what,
                                                       std::chrono::milliseconds deadline) {
  // The condition is tested before the clock, so it is tried at least once and a last success
  // after the deadline still counts. The steady clock is not moved by changes of the system time.
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) {
      return ::testing::AssertionFailure()
             << "waited in vain for " << what << "; " << screen_dump();
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TerminalSession::wait_for_row(int row, std::string_view text) {
  return wait_until(
      [&] {
        const std::vector<std::string> rows = screen();
        return static_cast<int>(rows.size()) > row && rows[static_cast<std::size_t>(row)] == text;
      },
      "row " + std::to_string(row) + " to read \"" + std::string(text) + "\"");
}

::testing::AssertionResult TerminalSession::wait_for_text(std::string_view text) {
  // Looks at one row at a time, so a text that wraps onto the next row is not found. A match left
  // on the screen by an earlier step counts at once.
  return wait_until(
      [&] {
        const std::vector<std::string> rows = screen();
        return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
          return row.find(text) != std::string::npos;
        });
      },
      "a row holding \"" + std::string(text) + "\"");
}

::testing::AssertionResult TerminalSession::wait_for_cursor(int column, int row) {
  return wait_until(
      [&] {
        const Cursor now = cursor();
        return now.column == column && now.row == row;
      },
      "the cursor at column " + std::to_string(column) + ", row " + std::to_string(row));
}

std::optional<int> TerminalSession::wait_for_exit(std::chrono::milliseconds deadline) {
  const fs::path noted = root_ / "exit_code";
  const ::testing::AssertionResult ended =
      wait_until([&] { return fs::exists(noted); }, "the program to end", deadline);
  if (!ended) {
    ADD_FAILURE() << ended.message();
    return std::nullopt;
  }
  return std::atoi(read_text_file(noted).c_str());
}

// tmux reads these as key names, so Enter or C-c is pressed; type() passes -l, which sends the
// same words letter by letter.
void TerminalSession::send_keys(std::initializer_list<std::string_view> key_names) {
  std::vector<std::string> arguments{"send-keys", "-t", kSessionName};
  for (const std::string_view name : key_names) arguments.emplace_back(name);
  tmux(arguments);
}

void TerminalSession::type(std::string_view text) {
  tmux({"send-keys", "-t", kSessionName, "-l", std::string(text)});
}

void TerminalSession::resize(int columns, int rows) {
  tmux({"resize-window", "-t", kSessionName, "-x", std::to_string(columns), "-y",
        std::to_string(rows)});
}

int TerminalSession::program_pid() {
  const fs::path noted = root_ / "program.pid";
  std::string pid;
  const ::testing::AssertionResult known = wait_until(
      [&] {
        pid = read_text_file(noted);
        // The file exists, still empty, from the moment the shell opens it. The newline that echo
        // writes last shows that the number is whole.
        return !pid.empty() && pid.back() == '\n';
      },
      "the program's process id");
  if (!known) {
    ADD_FAILURE() << known.message();
    return -1;
  }
  return std::atoi(pid.c_str());
}

void TerminalSession::signal_program(int number) {
  const int pid = program_pid();
  // Stops a failed lookup here: kill() with -1 would signal every process the user may signal.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), number), 0) << "pid " << pid;
}

std::string TerminalSession::terminal_mode_before() const {
  return read_text_file(root_ / "mode_before");
}

std::string TerminalSession::terminal_mode_after() const {
  return read_text_file(root_ / "mode_after");
}

std::string TerminalSession::terminal_mode(std::string_view noted) const {
  return read_text_file(root_ / std::string(noted));
}

/* ==== shared checks ==== */

::testing::AssertionResult wait_for_shell_prompt(TerminalSession& session) {
  // The row must hold the prompt alone and the cursor must stand just after the prompt's blank. A
  // prompt further up, with a command typed after it, therefore does not count.
  return session.wait_until(
      [&] {
        const Cursor cursor = session.cursor();
        const std::vector<std::string> rows = session.screen();
        return cursor.row >= 0 && cursor.row < static_cast<int>(rows.size()) &&
               rows[static_cast<std::size_t>(cursor.row)] == kShellPrompt &&
               cursor.column == static_cast<int>(kShellPrompt.size()) + 1;
      },
      "the shell's prompt");
}

::testing::AssertionResult shell_answers(TerminalSession& session, std::string_view command,
                                         std::string_view answer) {
  // The typed command is on the screen too, so the answer must not occur in its text: echo ok
  // $((6*7)) with the answer ok 42 can only match the output.
  session.type(command);
  session.send_keys({"Enter"});
  return session.wait_for_text(answer);
}

// Looks for the closing 0x1A in each layer file and goes on after a missing one, so a single run
// reports them all.
void expect_layer_files_closed(const TerminalSession& session, std::string_view base_name) {
  for (const std::string& suffix : layer_file_suffixes()) {
    const fs::path path = session / (std::string(base_name) + suffix);
    if (!fs::exists(path)) {
      ADD_FAILURE() << path.filename() << " is missing";
      continue;
    }
    const std::string bytes = file_bytes(path);
    EXPECT_TRUE(!bytes.empty() && bytes.back() == '\x1a')
        << path.filename() << " does not end with 0x1A";
  }
}

void expect_terminal_restored(TerminalSession& session) {
  const std::string before = session.terminal_mode_before();
  // Missing notes read as empty strings, and two empty ones would compare equal; this keeps that
  // from passing as a restored terminal.
  ASSERT_FALSE(before.empty()) << "the mode before the run was not noted";
  EXPECT_EQ(session.terminal_mode_after(), before) << "stty -a after the run differs";
  EXPECT_EQ(session.pane_value("#{alternate_on}"), "0") << "still on the alternate screen";
  EXPECT_TRUE(session.cursor().shown) << "the cursor is left hidden";
}

// Answers the questions in turn until the wanted one waits for input. The program must have been
// started, and reaching the closing prompt needs the sample in place. A failed ASSERT returns from
// this function only; the calling test goes on.
void go_to(TerminalSession& session, Question question) {
  ASSERT_TRUE(session.wait_for_cursor(kBaseNameAnswerColumn, 0));
  if (question == Question::base_name) return;
  session.type(kBaseName);
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for_row(1, kItemCountPrompt));
  if (question == Question::item_count) return;
  session.type(kItemCount);
  session.send_keys({"Enter"});
  ASSERT_TRUE(session.wait_for_row(5, kClosingPrompt));
  ASSERT_TRUE(session.wait_for_cursor(kClosingAnswerColumn, 5));
}

}  // namespace zubrik::terminal
