// Zubrik01.exe: the Windows host's files, registry settings, message library and process
// services, then the program start. A GUI program has no console of its parent to write
// failure lines to, so the command line is not offered here: arguments are ignored and
// the program is always the console.
#include <windows.h>

#include "host/win32/message_library.h"
#include "host/win32/registry_settings.h"
#include "host/win32/win32_files.h"
#include "host/win32/win32_process.h"
#include "program/program.h"

#ifdef ZUBRIK_FAULT_TRIGGER
#include "support/fault_trigger_files.h"  // a test build only: a file system that faults
using ProgramFiles = zubrik::testing::FaultTriggerFiles;
#else
using ProgramFiles = zubrik::host::win32::Win32Files;
#endif

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  ProgramFiles files;
  zubrik::host::win32::RegistrySettings settings;
  zubrik::host::win32::Win32Process process(settings);
  zubrik::host::win32::Win32MessageLibrary message_library;
  zubrik::host::Host host{files, process, settings, message_library};
  return zubrik::program::program_start(host);
}
