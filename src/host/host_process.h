// Operating-system services of the program start, the reports and the run end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/host_window.h"

namespace zubrik::host {

struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Where the last-resort fault handler reads the current module and step from.
struct FaultWatch {
  const std::string_view* module_name = nullptr;  // empty while no module is current
  const std::uint16_t* step = nullptr;
};

// Why the console window could not be set up.
enum class StartupFailure : std::uint8_t {
  none,
  window_kind_not_registered,
  window_not_created,
};

struct WindowOpening {
  std::unique_ptr<HostWindow> window;
  StartupFailure failure = StartupFailure::none;
};

enum class MessageIcon : std::uint8_t { error, exclamation };

class HostProcess {
 public:
  virtual ~HostProcess() = default;

  // Keeps the system from showing its own dialogs for failing drives and missing
  // files, so that such failures come back to the file operations as refusals.
  virtual void suppress_system_error_dialogs() = 0;

  // The path of the running program, as the host names it.
  virtual std::string program_path() = 0;

  // The console's window, shown as the start-up information asks, with its title.
  virtual WindowOpening open_console_window(std::string_view title) = 0;

  // The last-resort fault handler: on an internal fault it shows the fault text, writes
  // the fault record and leaves the fault to the system (no run end).
  virtual void install_fault_handler(const FaultWatch& watch, std::string_view title) = 0;
  virtual void remove_fault_handler() = 0;

  // Round to nearest with ties to even, 64-bit significand, every exception masked
  // and every flag cleared.
  virtual void reset_floating_point() = 0;

  virtual LocalTime local_time() = 0;

  // A message box with caption and text (CP932); returns when it has been closed.
  virtual void message_box(std::string_view caption, std::string_view text, MessageIcon icon) = 0;
};

}  // namespace zubrik::host
