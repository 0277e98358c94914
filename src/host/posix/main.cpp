// zubrik01 on POSIX: the host's files, settings stores, message library and process
// services; then, with arguments, the command line, and without any, the program start
// of the console. Neither starts without the system's CP932 converter.
#include <string>
#include <string_view>
#include <vector>

#include "command_line/command_line.h"
#include "host/posix/code_page_check.h"
#include "host/posix/message_library.h"
#include "host/posix/posix_command_line.h"
#include "host/posix/posix_error_output.h"
#include "host/posix/posix_files.h"
#include "host/posix/posix_jobs.h"
#include "host/posix/posix_process.h"
#include "host/posix/settings_file.h"
#include "host/posix/typed_spellings.h"
#include "program/program.h"

#ifdef ZUBRIK_FAULT_TRIGGER
#include "support/fault_trigger_files.h"  // a test build only: a file system that faults
using ProgramFiles = zubrik::testing::FaultTriggerFiles;
#else
using ProgramFiles = zubrik::host::posix::PosixFiles;
#endif

int main(int argc, char** argv) {
  // What the console's window notes as typed, or the command line as given, names open with.
  zubrik::host::posix::TypedSpellings spellings;
  ProgramFiles files(spellings);
  zubrik::host::posix::PosixProcess process(spellings);
  zubrik::host::posix::PosixSettings settings;
  zubrik::host::posix::PosixMessageLibrary message_library;
  zubrik::host::Host host{files, process, settings, message_library};
  if (!zubrik::host::posix::cp932_converter_opens()) {
    if (argc > 1) {  // a usage error's exit status: nothing was tried
      zubrik::host::posix::PosixErrorOutput error_output;
      error_output.write("zubrik01: " + std::string(zubrik::host::posix::kNoCp932Converter) + "\n");
      return 2;
    }
    // As the console's other start-up failures: a message box, and the console's exit code.
    const std::string caption = zubrik::program::program_file_name(process.program_path()) + ".EXE";
    process.message_box(caption, zubrik::host::posix::kNoCp932Converter,
                        zubrik::host::MessageIcon::error);
    return 0;
  }
  if (argc > 1) {
    zubrik::host::posix::PosixCommandLine command_line(spellings);
    zubrik::host::posix::PosixJobs jobs;
    zubrik::host::posix::PosixErrorOutput error_output;
    zubrik::command_line::CommandLineHost command_line_host{host, command_line, jobs, error_output};
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    return zubrik::command_line::command_line_start(argv[0], arguments, command_line_host);
  }
  return zubrik::program::program_start(host);
}
