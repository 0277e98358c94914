// zubrik01.com: the console program beside the window program. cmd and PowerShell try
// .COM before .EXE, so `zubrik01 ARGS` typed at a prompt finds this program, which runs
// in the console it is started from, waits, writes there and returns its exit status;
// started without arguments it starts the window program (Zubrik01.exe beside it) and
// returns. Started with the worker's mark (job_pipes.h) it is a worker of a batch.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "command_line/command_line.h"
#include "host/win32/code_page.h"
#include "host/win32/command_arguments.h"
#include "host/win32/job_pipes.h"
#include "host/win32/message_library.h"
#include "host/win32/own_program.h"
#include "host/win32/registry_settings.h"
#include "host/win32/standard_streams.h"
#include "host/win32/win32_command_line.h"
#include "host/win32/win32_error_output.h"
#include "host/win32/win32_files.h"
#include "host/win32/win32_job_worker.h"
#include "host/win32/win32_jobs.h"
#include "host/win32/win32_process.h"

#ifdef ZUBRIK_FAULT_TRIGGER
#include "support/fault_trigger_files.h"  // a test build only: a file system that faults
using ProgramFiles = zubrik::testing::FaultTriggerFiles;
#else
using ProgramFiles = zubrik::host::win32::Win32Files;
#endif

namespace {

namespace win32 = zubrik::host::win32;

// The name the command line's lines begin with.
constexpr std::string_view kProgramName = "zubrik01";

std::wstring own_path() { return win32::own_program_path().value_or(L"zubrik01.com"); }

// The window program: this program's own name with ".exe" in place of ".com".
int start_window_program() {
  std::wstring program = own_path();
  const std::size_t extension = program.find_last_of(L'.');
  if (extension != std::wstring::npos) program.resize(extension);
  program += L".exe";
  std::wstring command = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    const DWORD error = GetLastError();
    win32::write_text(win32::StandardStream::error,
                      std::string(kProgramName) + ": the window program " +
                          win32::utf8_from_wide(program).value_or("Zubrik01.exe") +
                          " could not be started (error " + std::to_string(error) + ")\n");
    return 1;
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return 0;
}

std::vector<std::string_view> views_of(const std::vector<std::string>& texts) {
  return {texts.begin(), texts.end()};
}

}  // namespace

int wmain() {
  const std::vector<std::wstring> typed = win32::typed_arguments();
  if (typed.empty()) return start_window_program();

  ProgramFiles files;
  win32::RegistrySettings settings;
  win32::Win32Process process(settings);
  win32::Win32MessageLibrary message_library;
  zubrik::host::Host host{files, process, settings, message_library};
  win32::Win32CommandLine command_line;
  win32::Win32ErrorOutput error_output;

  // A worker's standard input and output are the batch's pipes; typed by hand, the mark
  // is an unknown option like any other.
  if (typed.front() == win32::kWorkerMark &&
      GetFileType(GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_PIPE &&
      GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE) {
    const DWORD batch =
        typed.size() > 1 ? static_cast<DWORD>(std::wcstoul(typed[1].c_str(), nullptr, 10)) : 0;
    win32::Win32JobWorker worker(batch);
    const std::optional<std::vector<std::string>> arguments = worker.batch_arguments();
    if (!arguments) return zubrik::host::HostJobs::kNoWorkerHere;
    zubrik::command_line::CommandLineHost worker_host{host, command_line, worker, error_output};
    return zubrik::command_line::command_line_worker_start(views_of(*arguments), worker_host);
  }

  const std::vector<std::string> arguments = win32::command_line_arguments(typed);
  win32::Win32Jobs jobs(arguments);
  zubrik::command_line::CommandLineHost command_line_host{host, command_line, jobs, error_output};
  return zubrik::command_line::command_line_start(kProgramName, views_of(arguments),
                                                  command_line_host);
}
