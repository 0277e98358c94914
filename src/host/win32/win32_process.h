// Operating-system services on Windows: the system's own error dialogs switched off, the
// program's path, the console window shown with the start-up show state, the fault
// filter, the floating-point unit's start state, the local clock, message boxes.
#pragma once

#include "host/host_process.h"
#include "host/win32/registry_settings.h"

namespace zubrik::host::win32 {

class Win32Process final : public HostProcess {
 public:
  // The fault handler writes its record into `settings`.
  explicit Win32Process(RegistrySettings& settings) : settings_(settings) {}

  void suppress_system_error_dialogs() override;
  std::string program_path() override;
  WindowOpening open_console_window(std::string_view title) override;
  void install_fault_handler(const FaultWatch& watch, std::string_view title) override;
  void remove_fault_handler() override;
  void reset_floating_point() override;
  LocalTime local_time() override;
  void message_box(std::string_view caption, std::string_view text, MessageIcon icon) override;

 private:
  RegistrySettings& settings_;
};

}  // namespace zubrik::host::win32
