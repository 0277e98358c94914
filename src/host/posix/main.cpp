// zubrik01 on POSIX: the host's files, settings stores, message library and process
// services, then the program start.
#include "conversion/conversion_run.h"
#include "host/posix/message_library.h"
#include "host/posix/posix_files.h"
#include "host/posix/posix_process.h"
#include "host/posix/settings_file.h"
#include "program/program.h"

#ifdef ZUBRIK_FAULT_TRIGGER
#include "support/fault_trigger_files.h"  // a test build only: a file system that faults
using ProgramFiles = zubrik::testing::FaultTriggerFiles;
#else
using ProgramFiles = zubrik::host::posix::PosixFiles;
#endif

int main() {
  ProgramFiles files;
  zubrik::host::posix::PosixProcess process;
  zubrik::host::posix::PosixSettings settings;
  zubrik::host::posix::PosixMessageLibrary message_library;
  zubrik::host::Host host{files, process, settings, message_library};
  return zubrik::program::program_start(host, zubrik::conversion::conversion_run);
}
