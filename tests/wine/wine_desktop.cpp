/*
 * Runs host commands, brings up a private X display with a fresh wine prefix, and drives a Windows
 * program in it from tests. Setup fills one shared record and changes this process's environment,
 * from which each wine or xdotool command started later learns its display and prefix. Sessions
 * therefore work only between set-up and tear-down. A session forks the program into its own
 * process group and finds its window by title. It then sends keystrokes and reads the screen back
 * as hex from the clipboard, converted to UTF-8.
 */
#include "wine_desktop.h"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace zubrik::wine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kWine = "/usr/lib/wine/wine64";
constexpr const char* kWineServer = "/usr/lib/wine/wineserver";

struct Desktop {
  // Starts non-empty and is cleared only by the last step of set_up(), so a run that never got
  // that far skips its tests.
  std::string skip_reason = "the Windows suite was not set up";
  fs::path root;
  pid_t xvfb = -1;
  // Tells tear_down() that a wine server may be running, even if set_up() gave up later.
  bool up = false;
};
Desktop desktop;

// The argv pointers borrow from `arguments`, which stays alive because this call never returns. A
// failed exec leaves through _exit, so the forked copy of the test process runs no exit handlers
// and flushes no inherited buffers.
[[noreturn]] void exec_child(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// `command -v` is built into the shell, hence sh. The name is pasted into shell text unquoted, so
// pass plain tool names only.
bool on_path(const std::string& tool) {
  return run_command({"sh", "-c", "command -v " + tool + " >/dev/null"}, 10s).exit_code == 0;
}

std::string convert(std::string_view bytes, const char* to, const char* from) {
  iconv_t converter = iconv_open(to, from);
  // Room for the worst growth: the one CP932 byte B1, a half-width katakana, becomes three UTF-8
  // bytes.
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in_pointer = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* out_pointer = out.data();
  std::size_t out_left = out.size();
  while (in_left > 0) {
    // On an error iconv leaves the pointers at the offending byte, so the loop steps over that one
    // and goes on. The CP932 bytes 41 82, cut off after a lead byte, give "A?".
    if (iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left) ==
        static_cast<size_t>(-1)) {
      *out_pointer++ = '?';  // a byte with no form: visible, never silently dropped
      --out_left;
      ++in_pointer;
      --in_left;
    }
  }
  iconv_close(converter);
  out.resize(out.size() - out_left);
  return out;
}

// Splits at LF: "a\n\nb\n" gives "a", "" and "b". A final newline adds no row, and empty text
// gives no rows at all.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The whole title, as the pattern xdotool matches names against.
std::string title_pattern(std::string_view title) {
  // Without the anchors, a search for Zubrik01 would also match a window titled Zubrik01F.
  std::string pattern = "^";
  for (const char c : title) {
    if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

// Each name comes with a leading space, so set_up() can append the result straight after "needs".
// Empty means nothing is missing.
std::string missing_tools() {
  std::string missing;
  for (const char* tool : {"Xvfb", "xdotool", "xdpyinfo", "import", "convert", "compare"}) {
    if (!on_path(tool)) missing += std::string(" ") + tool;
  }
  if (access(kWine, X_OK) != 0) missing += " wine64";
  return missing;
}

}  // namespace

// The exit code also stays -1 when no pipe could be made or a signal ended the child. Output read
// before a deadline is kept.
CommandResult run_command(const std::vector<std::string>& arguments,
                          std::chrono::seconds deadline) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    // A process group of its own lets the kill at the deadline reach the processes the command
    // started, not just the command.
    setpgid(0, 0);
    dup2(pipe_ends[1], STDOUT_FILENO);
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDIN_FILENO);
    dup2(nothing, STDERR_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    exec_child(arguments);
  }
  // End of file arrives only once every copy of the write end is closed. With this one left open,
  // the loop would run to the deadline each time.
  close(pipe_ends[1]);
  CommandResult result;
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(-child, SIGKILL);
      break;
    }
    pollfd watched{pipe_ends[0], POLLIN, 0};
    // A timeout or an interrupted poll goes back to the top, where the time left is computed anew,
    // so interruptions don't stretch the deadline.
    if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
    if (got <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  std::erase(result.output, '\r');
  return result;
}

/* ==== the desktop ==== */

const std::string& WineDesktop::skip_reason() { return desktop.skip_reason; }

// The environment variable wins over the path compiled in.
fs::path WineDesktop::windows_build() {
  const char* given = std::getenv("ZUBRIK_WINDOWS_BUILD");
  return given != nullptr ? fs::path(given) : fs::path(ZUBRIK_WINDOWS_BUILD);
}

fs::path WineDesktop::scratch() { return desktop.root / "sessions"; }
std::string WineDesktop::wine() { return kWine; }

// For example, /tmp/a/b.txt becomes Z:\tmp\a\b.txt.
std::string WineDesktop::windows_path(const fs::path& path) {
  std::string name = "Z:" + fs::absolute(path).string();
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

// Each early return leaves its reason in skip_reason. The order matters: display first, then the
// wine variables, then the first wine command, which creates the prefix.
void WineDesktop::set_up() {
  if (const std::string missing = missing_tools(); !missing.empty()) {
    desktop.skip_reason = "the Windows suite needs" + missing + " (.ci/run installs them)";
    return;
  }
  for (const char* built : {"Zubrik01.exe", "Zubrik01F.exe", "zubrik01.com", "Zubrik01F.com",
                            "wintool.exe", "unit_tests.exe", "msglib/zubrik01msg.dll"}) {
    if (!fs::exists(windows_build() / built)) {
      desktop.skip_reason = "no " + (windows_build() / built).string() + ": run make windows";
      return;
    }
  }
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char root[] = "/tmp/zubrik-wine-XXXXXX";
  if (mkdtemp(root) == nullptr) {
    desktop.skip_reason = "no scratch folder";
    return;
  }
  desktop.root = root;
  fs::create_directories(scratch());

  // A display nobody else uses.
  int display = 90;
  while (fs::exists("/tmp/.X" + std::to_string(display) + "-lock")) ++display;
  const std::string name = ":" + std::to_string(display);
  desktop.xvfb = fork();
  if (desktop.xvfb == 0) {
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDOUT_FILENO);
    dup2(nothing, STDERR_FILENO);
    exec_child({"Xvfb", name, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  }
  setenv("DISPLAY", name.c_str(), 1);
  // Xvfb needs a moment before it accepts clients, so it is probed up to 200 times, 50 ms apart.
  for (int i = 0; i < 200 && run_command({"xdpyinfo"}, 5s).exit_code != 0; ++i)
    std::this_thread::sleep_for(50ms);

  // The prefix lies under the scratch root, so tear_down() removes it together with the session
  // folders.
  setenv("WINEPREFIX", (desktop.root / "prefix").c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  // An empty load order disables both DLLs, which keeps wineboot from offering to install Mono and
  // Gecko.
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  // LC_ALL would override LANG.
  unsetenv("LC_ALL");
  setenv("LANG", "C.UTF-8", 1);
  // Set before wineboot runs, because even a failed start can leave a server behind for
  // tear_down() to stop.
  desktop.up = true;
  if (run_command({kWine, "wineboot", "--init"}, 180s).exit_code != 0) {
    desktop.skip_reason = "wineboot --init failed";
    return;
  }
  const fs::path settings = desktop.root / "wine-test.reg";
  // The temporary stream closes at the end of this statement, so the file is complete before reg
  // reads it.
  std::ofstream(settings)
      << "REGEDIT4\n\n"
         "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n\"Managed\"=\"N\"\n\n"
         "[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\n"
         "\"ShowCrashDialog\"=dword:00000000\n";
  run_command({kWine, "reg", "import", settings.string()}, 60s);
  std::error_code ignored;
  for (const auto& font : fs::directory_iterator("/usr/share/wine/fonts", ignored)) {
    fs::copy(font.path(), desktop.root / "prefix/drive_c/windows/Fonts", ignored);
  }
  // Keep the server running between starts, so each start takes a fraction of a second.
  run_command({kWineServer, "-p"}, 10s);
  desktop.skip_reason.clear();
}

// The server is stopped first, while its display and prefix still exist; the folder goes last.
void WineDesktop::tear_down() {
  if (desktop.up) run_command({kWineServer, "-k"}, 30s);
  if (desktop.xvfb > 0) {
    kill(desktop.xvfb, SIGTERM);
    waitpid(desktop.xvfb, nullptr, 0);
  }
  std::error_code ignored;
  if (!desktop.root.empty()) fs::remove_all(desktop.root, ignored);
}

CommandResult WineDesktop::tool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{kWine, (windows_build() / "wintool.exe").string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_command(command, 30s);
}

// Expects a name, a type and a value per line, separated by blanks. Texts arrive as UTF-16LE in
// hex: a value 41004200 of type sz becomes "AB". Values of other types are kept as printed.
std::map<std::string, std::string> WineDesktop::error_record() {
  std::map<std::string, std::string> record;
  for (const std::string& line :
       lines_of(tool({"registry", "Software\\Zubrik01\\RunTimeError"}).output)) {
    std::istringstream fields(line);
    std::string name, type, value;
    fields >> name >> type >> value;
    record[name] = type == "sz" ? convert(bytes_of_hex(value), "UTF-8", "UTF-16LE") : value;
  }
  return record;
}

void WineDesktop::forget_error_record() {
  run_command({kWine, "reg", "delete", "HKCU\\Software\\Zubrik01\\RunTimeError", "/f"}, 30s);
}

// Removal deletes the whole key, not just its Folder value. /f answers reg's prompts, since
// standard input is /dev/null.
void WineDesktop::record_message_library(bool recorded) {
  const std::string key = "HKCU\\Software\\Zubrik01\\MessageLibrary";
  if (recorded) {
    run_command({kWine, "reg", "add", key, "/v", "Folder", "/t", "REG_SZ", "/d",
                 windows_path(windows_build() / "msglib"), "/f"},
                30s);
  } else {
    run_command({kWine, "reg", "delete", key, "/f"}, 30s);
  }
}

/* ==== texts and files ==== */

std::string utf8_from_cp932(std::string_view bytes) { return convert(bytes, "UTF-8", "CP932"); }
std::string cp932_from_utf8(std::string_view text) { return convert(text, "CP932", "UTF-8"); }
std::string utf8_from_utf16le(std::string_view bytes) {
  return convert(bytes, "UTF-8", "UTF-16LE");
}

// Takes two digits at a time, so "8341" gives the bytes 83 and 41. An odd last digit is dropped,
// and a pair that doesn't start with a hex digit makes std::stoi throw.
std::string bytes_of_hex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/* ==== a session ==== */

ProgramSession::ProgramSession() {
  // Null outside a running test, so a session can only be created inside one.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  work_ = WineDesktop::scratch() / (std::string(test->test_suite_name()) + "." + test->name());
  fs::remove_all(work_);
  fs::create_directories(work_);
}

ProgramSession::~ProgramSession() {
  // wait_for_exit() resets pid_ once it has reaped the program, so no signal goes to a process
  // number that may have been reused.
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (!::testing::Test::HasFailure()) {
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  } else {
    std::fprintf(stderr, "kept %s\n", work_.c_str());
  }
}

void ProgramSession::put_sample() {
  // Throws if the file is already there, so call it once per session.
  fs::copy_file(fs::path(ZUBRIK_SAMPLES) / "L03_62M_47.txt", work_ / "L03_62M_47.txt");
}

void ProgramSession::start(std::string_view program) {
  // A bare name is one of the Windows build's programs; a full path (an installed copy) is
  // taken as it is.
  const fs::path path = WineDesktop::windows_build() / std::string(program);
  start_file(path, path.stem().string());
}

// The child changes folder before wine starts, so `program` should be absolute. The failure at the
// end is fatal only to this method: the calling test continues unless it checks.
void ProgramSession::start_file(const fs::path& program, std::string_view title) {
  title_ = std::string(title);
  const std::string exe = program.string();
  const std::string log = (work_ / "program.log").string();
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    if (chdir(work_.c_str()) != 0) _exit(126);
    const int nothing = open("/dev/null", O_RDONLY);
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(nothing, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    exec_child({kWine, exe});
  }
  const auto give_up = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < give_up) {
    const std::vector<std::string> found = lines_of(
        run_command({"xdotool", "search", "--onlyvisible", "--name", title_pattern(title_)}, 10s)
            .output);
    if (!found.empty()) {
      window_id_ = found.front();
      // type() and keys() name no window and go to whichever has the focus, so it must be set
      // here.
      run_command({"xdotool", "windowfocus", "--sync", window_id_}, 10s);
      return;
    }
    std::this_thread::sleep_for(100ms);
  }
  FAIL() << "no window " << title_ << " appeared";
}

void ProgramSession::type(std::string_view ascii) {
  run_command({"xdotool", "type", "--delay", "40", std::string(ascii)}, 30s);
}

void ProgramSession::keys(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    run_command({"xdotool", "key", name}, 10s);
    std::this_thread::sleep_for(20ms);
  }
}

void ProgramSession::type_unicode(std::string_view utf8) {
  WineDesktop::tool({"type", title_, std::string(utf8)});
}

void ProgramSession::double_click() {
  run_command({"xdotool", "mousemove", "--window", window_id_, "200", "200", "click", "--repeat",
               "2", "--delay", "80", "1"},
              10s);
}

// Works the program's own menu, so it needs the focus and replaces the clipboard. A line "text
// 41420D0A43" gives the rows "AB" and "C"; the 5 skips "text ". Without such a line the result is
// empty.
std::vector<std::string> ProgramSession::screen() {
  keys({"alt+space", "y", "t"});
  std::this_thread::sleep_for(100ms);
  for (const std::string& line : lines_of(WineDesktop::tool({"clipboard"}).output)) {
    if (line.rfind("text ", 0) != 0) continue;
    std::string text = utf8_from_cp932(bytes_of_hex(line.substr(5)));
    std::erase(text, '\r');
    return lines_of(text);
  }
  return {};
}

// The whole row must match, trailing blanks included.
std::vector<std::string> ProgramSession::wait_for_row(std::string_view row) {
  return wait_for_screen([&](const std::vector<std::string>& rows) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  });
}

// Nothing is also returned if a signal ended the program or it was already reaped, so a second
// call yields nothing at once. The status carries only the low eight bits of an exit code.
std::optional<int> ProgramSession::wait_for_exit(std::chrono::seconds deadline) {
  const auto give_up = std::chrono::steady_clock::now() + deadline;
  while (pid_ > 0 && std::chrono::steady_clock::now() < give_up) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return std::nullopt;
    }
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// Rests on xdotool's exit status, nonzero when no visible window matches; a search that runs out
// of time also counts as not shown.
bool ProgramSession::window_shown() const {
  return run_command({"xdotool", "search", "--onlyvisible", "--name", title_pattern(title_)}, 10s)
             .exit_code == 0;
}

}  // namespace zubrik::wine
