// The Windows suite's desktop: one Xvfb display and one fresh wine prefix for the whole
// run (wine settings below), the cross-built programs from `make windows`, and a session
// per test that starts Zubrik01.exe in a folder of its own and works its window the way
// an operator does: keys through xdotool, the screen read back through the system menu's
// copy command, the registry and other programs' opens through wintool.exe.
//
// Wine settings, imported into the prefix once:
//   X11 Driver  Managed = N        no window manager under Xvfb: wine places and frames
//                                  the window itself, focuses it, and does not wait 2 s
//                                  for a manager at every DestroyWindow
//   WineDbg     ShowCrashDialog=0  a fault left to the system ends the program with a
//                                  backtrace on standard error instead of a crash dialog
//                                  that nobody can close
// and wine's own fonts copied into the prefix (caption buttons drawn as glyphs, not
// letters). LANG=C.UTF-8: an ANSI code page of 1252, so the program must get every
// Japanese text right through its own code page 932 conversions.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace zubrik::wine {

inline constexpr std::string_view kBaseName = "L03_62M_47";

struct CommandResult {
  int exit_code = -1;  // -1: killed at its deadline
  std::string output;  // standard output, CR removed
};

// Runs a command (found on PATH) and waits for it, at most `deadline`.
CommandResult run_command(const std::vector<std::string>& arguments,
                          std::chrono::seconds deadline = std::chrono::seconds(60));

// What the whole run shares; set up by the suite's main before the first test.
class WineDesktop {
 public:
  // Empty when everything needed is there and the desktop is up.
  static const std::string& skip_reason();
  static void set_up();
  static void tear_down();

  static std::filesystem::path windows_build();  // Zubrik01.exe, wintool.exe, ...
  static std::filesystem::path scratch();        // fresh folders for the sessions
  static std::string wine();                     // the wine64 loader
  // A Unix path as the program sees it through wine's Z: drive.
  static std::string windows_path(const std::filesystem::path& path);

  // wintool.exe with these arguments.
  static CommandResult tool(const std::vector<std::string>& arguments);
  // The values under HKCU\Software\Zubrik01\RunTimeError, texts in UTF-8.
  static std::map<std::string, std::string> error_record();
  static void forget_error_record();
  // The message DLL's build folder recorded as the per-user folder value, or removed.
  static void record_message_library(bool recorded);
};

// The test is skipped when the desktop could not be set up, with the reason.
#define ZUBRIK_NEED_WINE_DESKTOP()                                \
  do {                                                            \
    if (!::zubrik::wine::WineDesktop::skip_reason().empty())      \
      GTEST_SKIP() << ::zubrik::wine::WineDesktop::skip_reason(); \
  } while (false)

std::string utf8_from_cp932(std::string_view bytes);
std::string cp932_from_utf8(std::string_view text);
std::string utf8_from_utf16le(std::string_view bytes);
std::string bytes_of_hex(std::string_view hex);
std::string file_bytes(const std::filesystem::path& path);

// One start of the program, in a fresh folder.
class ProgramSession {
 public:
  static constexpr std::chrono::seconds kDeadline{20};

  ProgramSession();
  ~ProgramSession();  // ends the program if it still runs; the folder is removed on success
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  const std::filesystem::path& work() const { return work_; }
  std::filesystem::path operator/(std::string_view name) const { return work_ / std::string(name); }
  void put_sample();  // the bundled sample as kBaseName + ".txt"

  // Starts the program (Zubrik01.exe, another build's file name, or the full Unix path
  // of an installed copy) and waits for its window; its title is the file name without
  // ".exe".
  void start(std::string_view program = "Zubrik01.exe");
  // Starts the program file `program`, wherever it lies, and waits for a window `title`.
  void start_file(const std::filesystem::path& program, std::string_view title);
  const std::string& title() const { return title_; }
  std::string window_id() const { return window_id_; }

  void type(std::string_view ascii);                 // xdotool type
  void keys(const std::vector<std::string>& names);  // xdotool key, one after the other
  void type_unicode(std::string_view utf8);          // wintool type: SendInput, Unicode
  void double_click();

  // The text screen through the system menu's "コピー(&Y)" > "テキスト(&T)": the rows the
  // clipboard gets, in UTF-8.
  std::vector<std::string> screen();
  // Copies the screen until `wanted` holds for it; the last screen read.
  template <typename Predicate>
  std::vector<std::string> wait_for_screen(Predicate wanted);
  // Until some row equals `row`.
  std::vector<std::string> wait_for_row(std::string_view row);

  // The exit code once the program has ended, or nothing at the deadline.
  std::optional<int> wait_for_exit(std::chrono::seconds deadline = kDeadline);
  bool window_shown() const;

 private:
  std::filesystem::path work_;
  std::string title_;
  std::string window_id_;
  pid_t pid_ = -1;
};

template <typename Predicate>
std::vector<std::string> ProgramSession::wait_for_screen(Predicate wanted) {
  const auto give_up = std::chrono::steady_clock::now() + kDeadline;
  std::vector<std::string> rows;
  do {
    rows = screen();
    if (wanted(rows)) return rows;
  } while (std::chrono::steady_clock::now() < give_up);
  ADD_FAILURE() << "the screen did not come as expected";
  return rows;
}

}  // namespace zubrik::wine
