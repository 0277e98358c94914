// Operating-system services the program start needs.
#pragma once

namespace zubrik::host {

class HostProcess {
 public:
  virtual ~HostProcess() = default;

  // Keeps the system from showing its own dialogs for failing drives and missing
  // files, so that such failures come back to the file operations as refusals.
  virtual void suppress_system_error_dialogs() = 0;

  // Round to nearest with ties to even, 64-bit significand, every exception masked
  // and every flag cleared.
  virtual void reset_floating_point() = 0;
};

}  // namespace zubrik::host
