// The console program zubrik01.com under wine: the command line of the POSIX build, with
// the same outputs byte for byte, the same failure lines and exit statuses, wildcards
// expanded by the program, a Japanese file name, worker processes under --jobs, a fault
// in one file's worker reported for that file alone, Ctrl+C (SIGINT to wine, which wine
// gives the program as Ctrl+C) stopping the batch as SIGINT stops the POSIX one, and no
// worker left once the batch's process is killed.
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "wine_desktop.h"

namespace zubrik::wine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> kOutputEndings{".mif", ".mid", "_2.mif", "_2.mid"};

struct ConsoleRun {
  int status = -1;  // -1: killed at its deadline
  std::string output;
  std::string errors;
};

// A start of a program in `folder`, standard output and error into files beside the
// folder (so that a wildcard in it never finds them).
class ConsoleStart {
 public:
  ConsoleStart(const fs::path& folder, const std::vector<std::string>& command)
      : output_(folder.string() + ".out"), errors_(folder.string() + ".err") {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      const int nothing = open("/dev/null", O_RDONLY);
      const int output = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int errors = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(nothing, STDIN_FILENO);
      dup2(output, STDOUT_FILENO);
      dup2(errors, STDERR_FILENO);
      std::vector<char*> argv;
      for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
  }
  ~ConsoleStart() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ConsoleStart(const ConsoleStart&) = delete;
  ConsoleStart& operator=(const ConsoleStart&) = delete;

  pid_t pid() const { return pid_; }

  ConsoleRun finish(std::chrono::seconds deadline = 120s) {
    ConsoleRun run;
    const auto give_up = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > give_up) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return run;
      }
      std::this_thread::sleep_for(20ms);
    }
    pid_ = -1;
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.output = file_bytes(output_);
    run.errors = file_bytes(errors_);
    return run;
  }

 private:
  fs::path output_;
  fs::path errors_;
  pid_t pid_ = -1;
};

std::vector<std::string> wine_command(std::string_view program,
                                      const std::vector<std::string>& arguments) {
  std::vector<std::string> command{WineDesktop::wine(),
                                   (WineDesktop::windows_build() / std::string(program)).string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

ConsoleRun run_console(const fs::path& folder, const std::vector<std::string>& arguments,
                       std::string_view program = "zubrik01.com") {
  return ConsoleStart(folder, wine_command(program, arguments)).finish();
}

// The POSIX build's command line in `folder`, with no message library (as the wine
// prefix has none recorded), so both give the built-in meanings.
ConsoleRun run_posix(const fs::path& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"env", "XDG_CONFIG_HOME=" + folder.string() + ".config",
                                   "XDG_CONFIG_DIRS=" + folder.string() + ".config", ZUBRIK_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return ConsoleStart(folder, command).finish();
}

fs::path fresh_folder(std::string_view name) {
  const fs::path folder = WineDesktop::scratch() / "command-line" / std::string(name);
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// One first-level mesh (6400 records) with `items` area items, with its header line or
// without (the count then found from the records).
void generate(const fs::path& file, int items, bool header) {
  const fs::path made = file.string() + ".whole";
  ASSERT_EQ(
      run_command(
          {ZUBRIK_MESH_FILE_GENERATOR, "--items", std::to_string(items), "1", made.string()}, 120s)
          .exit_code,
      0);
  if (header) {
    fs::rename(made, file);
    return;
  }
  ASSERT_EQ(
      run_command({"sh", "-c", "tail -n +2 '" + made.string() + "' > '" + file.string() + "'"})
          .exit_code,
      0);
  fs::remove(made);
}

// Redirected, the program writes in the console's output code page: under LANG=C.UTF-8
// wine's is the OEM code page 437, where é is 0x82.
std::string utf8_from_console_code_page(std::string_view bytes) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in_pointer = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* out_pointer = out.data();
  std::size_t out_left = out.size();
  iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left);
  iconv_close(converter);
  out.resize(out.size() - out_left);
  return out;
}

// Every line but the summary, and the summary up to its time.
std::string without_time(const std::string& errors) {
  const std::size_t time = errors.rfind(" in ");
  return time == std::string::npos ? errors : errors.substr(0, time);
}

void expect_same_outputs(const fs::path& folder, const fs::path& reference,
                         const std::string& base) {
  for (const std::string& ending : kOutputEndings) {
    const std::string bytes = file_bytes(folder / (base + ending));
    EXPECT_FALSE(bytes.empty()) << base + ending;
    EXPECT_TRUE(bytes == file_bytes(reference / (base + ending)))
        << folder.filename().string() << "/" << base + ending << " differs from the POSIX build's";
  }
}

TEST(CommandLine, HelpVersionAndUsageErrorsAreThePosixBuilds) {
  ZUBRIK_NEED_WINE_DESKTOP();
  const fs::path folder = fresh_folder("usage");
  std::ofstream(folder / "a.txt") << "x";
  const struct {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{"--version"}, 0},
      {{"--help"}, 0},
      {{"--bogus", "a.txt"}, 2},
      {{"--items", "0", "a.txt"}, 2},
      {{"--jobs"}, 2},
      {{"--quiet"}, 2},
      {{"a.csv"}, 2},
      {{"a.txt", "./a.txt"}, 2},
  };
  for (const auto& given : cases) {
    std::string shown;
    for (const std::string& argument : given.arguments) shown += argument + " ";
    const ConsoleRun windows = run_console(folder, given.arguments);
    const ConsoleRun posix = run_posix(folder, given.arguments);
    EXPECT_EQ(windows.status, given.status) << shown;
    EXPECT_EQ(posix.status, given.status) << shown;
    EXPECT_EQ(windows.output, posix.output) << shown;
    EXPECT_EQ(windows.errors, posix.errors) << shown;
  }
  EXPECT_TRUE(run_console(folder, {"--version"})
                  .output.starts_with("zubrik01 " ZUBRIK_VERSION "\nCopyright "));
  // Names are compared as the file system compares them: in any letter case.
  const ConsoleRun twice = run_console(folder, {"a.txt", "A.TXT"});
  EXPECT_EQ(twice.status, 2);
  EXPECT_EQ(twice.errors.substr(0, twice.errors.find('\n')),
            "zubrik01: the file 'A.TXT' is named twice");
  const ConsoleRun help = run_console(folder, {"--help"});
  EXPECT_EQ(help.output.find("worker"), std::string::npos) << "the worker's mark is never shown";
}

TEST(CommandLine, WithoutArgumentsItStartsTheWindowProgramAndReturns) {
  ZUBRIK_NEED_WINE_DESKTOP();
  ProgramSession session;
  session.start_file(WineDesktop::windows_build() / "zubrik01.com", "Zubrik01");
  EXPECT_EQ(session.wait_for_exit(), 0);
  session.wait_for_row("ファイル名：(例 L03_62M_47)  ?");
  session.keys({"alt+F4"});
  const auto give_up = std::chrono::steady_clock::now() + ProgramSession::kDeadline;
  while (session.window_shown() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(session.window_shown());
}

TEST(CommandLine, ABatchOfThreeItemCountsComesOutAsFromThePosixBuildAtOneAndFourJobs) {
  ZUBRIK_NEED_WINE_DESKTOP();
  const fs::path reference = fresh_folder("reference");
  // Counts from the header (15, 7) and from the records alone (22), one name Japanese.
  const struct {
    std::string base;
    int items;
    bool header;
  } files[] = {{"m15", 15, true}, {"M07", 7, true}, {"日本語22", 22, false}};
  std::vector<std::string> named;
  for (const auto& file : files) {
    generate(reference / (file.base + ".txt"), file.items, file.header);
    named.push_back(file.base + ".txt");
  }
  const ConsoleRun posix = run_posix(reference, named);
  ASSERT_EQ(posix.status, 0) << posix.errors;

  const struct {
    std::string folder;
    std::vector<std::string> arguments;  // the files through a wildcard, in any letter case
  } runs[] = {{"one-job", {"--jobs", "1", "data\\*.txt"}},
              {"four-jobs", {"--jobs", "4", "DATA/*.TXT"}},
              {"named", {"--jobs", "4", "data\\m15.txt", "data/M07.txt", "data\\日本語22.txt"}}};
  for (const auto& run : runs) {
    const fs::path folder = fresh_folder(run.folder);
    fs::create_directories(folder / "data");
    for (const auto& file : files)
      fs::copy_file(reference / (file.base + ".txt"), folder / "data" / (file.base + ".txt"));
    const ConsoleRun windows = run_console(folder, run.arguments);
    EXPECT_EQ(windows.status, 0) << run.folder << "\n" << windows.errors;
    EXPECT_EQ(without_time(windows.errors), without_time(posix.errors)) << run.folder;
    for (const auto& file : files) expect_same_outputs(folder / "data", reference, file.base);
  }
}

TEST(CommandLine, FailuresGiveThePosixBuildsLinesAndStatusOne) {
  ZUBRIK_NEED_WINE_DESKTOP();
  const fs::path sample = fs::path(ZUBRIK_SAMPLES) / "L03_62M_47.txt";
  // A missing file, an existing output, a header saying 7 items where 15 are given, a name
  // with no CP932 form; and the sample, which converts among them.
  const std::vector<std::string> arguments{"--items",   "15",       "missing.txt", "taken.txt",
                                           "seven.txt", "café.txt", "good.txt"};
  std::vector<fs::path> folders;
  for (const std::string name : {"failures-windows", "failures-posix"}) {
    const fs::path folder = fresh_folder(name);
    for (const std::string file : {"taken.txt", "café.txt", "good.txt"})
      fs::copy_file(sample, folder / file);
    std::ofstream(folder / "taken_2.mid") << "earlier";
    generate(folder / "seven.txt", 7, true);
    folders.push_back(folder);
  }
  ConsoleRun windows = run_console(folders[0], arguments);
  windows.errors = utf8_from_console_code_page(windows.errors);
  const ConsoleRun posix = run_posix(folders[1], arguments);
  EXPECT_EQ(windows.status, 1);
  EXPECT_EQ(posix.status, 1);
  EXPECT_EQ(without_time(windows.errors), without_time(posix.errors));
  for (const std::string line : {"missing.txt: error 63 at step 15: ",
                                 "taken.txt: error 64 at step 47 creating taken_2.mid: ",
                                 "seven.txt: not converted: --items 15 given, but the header",
                                 "café.txt: not converted: the name has no form in the Japanese "
                                 "code page (CP932)"}) {
    EXPECT_NE(windows.errors.find(line), std::string::npos) << line << "\n" << windows.errors;
  }
  EXPECT_EQ(file_bytes(folders[0] / "taken_2.mid"), "earlier");
  for (const std::string& ending : kOutputEndings) {
    for (const std::string base : {"missing", "café", "seven"})
      EXPECT_FALSE(fs::exists(folders[0] / (base + ending))) << base + ending << " converted";
  }
  expect_same_outputs(folders[0], folders[1], "good");

  // Windows' own refusals: a device's name, as in the window, and a wildcard that finds
  // nothing, kept as typed.
  const ConsoleRun refused = run_console(folders[0], {"NUL.txt", "con.TXT", "nothing*.txt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors.substr(0, refused.errors.find("zubrik01: ")),
            "NUL.txt: error 55 at step 15: bad file name\n"
            "con.TXT: error 55 at step 15: bad file name\n"
            "'nothing*.txt': error 55 at step 15: bad file name\n");
}

TEST(CommandLine, ReplacePutsNewOutputsInPlaceAndRefusesAFolderAtAnOutputsName) {
  ZUBRIK_NEED_WINE_DESKTOP();
  const fs::path sample = fs::path(ZUBRIK_SAMPLES) / "L03_62M_47.txt";
  const fs::path reference = fresh_folder("replace-reference");
  fs::copy_file(sample, reference / "a.txt");
  ASSERT_EQ(run_posix(reference, {"a.txt"}).status, 0);

  const fs::path folder = fresh_folder("replace");
  for (const std::string file : {"a.txt", "b.txt"}) fs::copy_file(sample, folder / file);
  for (const std::string& ending : kOutputEndings)
    std::ofstream(folder / ("a" + ending)) << "earlier";
  fs::create_directories(folder / "b.mid");
  const ConsoleRun run = run_console(folder, {"--replace", "a.txt", "b.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors.substr(0, run.errors.find('\n') + 1),
            "b.txt: not converted: b.mid is a folder; --replace removes only regular files, so "
            "nothing was touched\n");
  expect_same_outputs(folder, reference, "a");
  EXPECT_TRUE(fs::is_directory(folder / "b.mid"));
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find(".zubrik-"), std::string::npos)
        << entry.path() << " left behind";
}

TEST(CommandLine, TheProgressLineIsDrawnOnAConsoleOnly) {
  ZUBRIK_NEED_WINE_DESKTOP();
  const fs::path folder = fresh_folder("progress");
  generate(folder / "m.txt", 15, true);
  // Under script(1) the program's standard error is a terminal, which wine makes its
  // console; the progress line is redrawn there with a carriage return.
  const fs::path typescript = folder.string() + ".typescript";
  std::string command = "'" + WineDesktop::wine() + "' '" +
                        (WineDesktop::windows_build() / "zubrik01.com").string() +
                        "' --unbuffered m.txt 無い.txt";
  const CommandResult shown =
      run_command({"sh", "-c",
                   "cd '" + folder.string() + "' && script -qec \"" + command + "\" '" +
                       typescript.string() + "' >/dev/null"},
                  180s);
  EXPECT_EQ(shown.exit_code, 1);  // the program's, through script -e
  const std::string drawn = file_bytes(typescript);
  EXPECT_NE(drawn.find("/2 files, "), std::string::npos) << drawn.substr(0, 400);
  EXPECT_NE(drawn.find("\rzubrik01: "), std::string::npos) << "redrawn in place";
  // Through the wide console API every character shows, whatever the code page.
  EXPECT_NE(drawn.find("無い.txt: error 63 at step 15: "), std::string::npos);
  EXPECT_NE(drawn.find("zubrik01: 1 file converted, 1 failed;"), std::string::npos);
  for (const std::string& ending : kOutputEndings) fs::remove(folder / ("m" + ending));
  // Redirected, in the console's output code page (437 here, which has no 無 or い).
  const ConsoleRun redirected = run_console(folder, {"--unbuffered", "m.txt", "無い.txt"});
  EXPECT_EQ(redirected.status, 1);
  EXPECT_EQ(redirected.errors.find("files, "), std::string::npos) << redirected.errors;
  EXPECT_EQ(redirected.errors.rfind("??.txt: error 63 at step 15: file not found\n"
                                    "zubrik01: 1 file converted, 1 failed;",
                                    0),
            0u)
      << redirected.errors;
}

TEST(CommandLine, AFaultInOneFilesWorkerFailsThatFileAlone) {
  ZUBRIK_NEED_WINE_DESKTOP();
  const fs::path sample = fs::path(ZUBRIK_SAMPLES) / "L03_62M_47.txt";
  const fs::path reference = fresh_folder("fault-reference");
  fs::copy_file(sample, reference / "after.txt");
  ASSERT_EQ(run_posix(reference, {"after.txt"}).status, 0);
  // The fault-trigger build's 20th write to an output whose name begins with "fault"
  // faults; one worker takes the files in order, so the next file needs a new worker.
  const fs::path folder = fresh_folder("fault");
  for (const std::string file : {"fault1.txt", "after.txt"}) fs::copy_file(sample, folder / file);
  const ConsoleRun run = run_console(
      folder, {"--jobs", "1", "--unbuffered", "fault1.txt", "after.txt"}, "Zubrik01F.com");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors.substr(0, run.errors.find('\n') + 1),
            "fault1.txt: the conversion's process was ended by exception 0xC0000005 (access "
            "violation); its outputs may be incomplete\n");
  EXPECT_NE(run.errors.find("zubrik01: 1 file converted, 1 failed;"), std::string::npos)
      << run.errors;
  expect_same_outputs(folder, reference, "after");
}

TEST(CommandLine, CtrlCStopsTheBatchAsSigintStopsThePosixOne) {
  ZUBRIK_NEED_WINE_DESKTOP();
  const fs::path folder = fresh_folder("interrupted");
  for (const std::string base : {"a", "b", "c", "d"}) generate(folder / (base + ".txt"), 15, true);
  ConsoleStart start(folder, wine_command("zubrik01.com", {"--jobs", "2", "--unbuffered", "a.txt",
                                                           "b.txt", "c.txt", "d.txt"}));
  // Once both first files are under way.
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (!(fs::exists(folder / "a_2.mid") && fs::exists(folder / "b_2.mid")) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(20ms);
  }
  kill(start.pid(), SIGINT);
  const ConsoleRun run = start.finish();
  EXPECT_EQ(run.status, 130);
  EXPECT_NE(run.errors.find("a.txt: stopped at step "), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("b.txt: stopped at step "), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("c.txt: not converted: the batch was interrupted before this file\n"
                            "d.txt: not converted: the batch was interrupted before this file\n"),
            std::string::npos)
      << run.errors;
  for (const std::string base : {"a", "b"}) {
    for (const std::string& ending : kOutputEndings) {
      const std::string bytes = file_bytes(folder / (base + ending));
      ASSERT_FALSE(bytes.empty()) << base + ending;
      EXPECT_EQ(bytes.back(), '\x1A') << base + ending << " was not closed through its run end";
    }
  }
  for (const std::string& ending : kOutputEndings)
    EXPECT_FALSE(fs::exists(folder / ("c" + ending)));
}

// The processes whose command line holds the worker's mark.
int workers_running() {
  int count = 0;
  for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
    const std::string command = file_bytes(process.path() / "cmdline");
    count += command.find("--zubrik-batch-worker") != std::string::npos ? 1 : 0;
  }
  return count;
}

TEST(CommandLine, NoWorkerOutlivesABatchKilledOutright) {
  ZUBRIK_NEED_WINE_DESKTOP();
  const fs::path folder = fresh_folder("killed");
  for (const std::string base : {"a", "b", "c"}) generate(folder / (base + ".txt"), 15, true);
  ConsoleStart start(folder, wine_command("zubrik01.com", {"--jobs", "3", "--unbuffered", "a.txt",
                                                           "b.txt", "c.txt"}));
  auto give_up = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(folder / "c_2.mid") && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(workers_running(), 3);
  kill(start.pid(), SIGKILL);
  start.finish();
  give_up = std::chrono::steady_clock::now() + 20s;
  while (workers_running() > 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(workers_running(), 0);
}

}  // namespace
}  // namespace zubrik::wine
