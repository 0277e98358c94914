#include "host/win32/win32_process.h"

#include <windows.h>

#include <vector>

#include "host/win32/code_page.h"
#include "host/win32/console_window.h"
#include "host/win32/fault_handler.h"
#include "host/win32/floating_point.h"
#include "host/win32/own_program.h"

namespace zubrik::host::win32 {

// Failing drives and files the system cannot find come back to the file operations as
// refusals instead of the system's own dialogs.
void Win32Process::suppress_system_error_dialogs() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

// In CP932, like every text of the program; a character with no CP932 form (in a folder
// or the file name) becomes "?", as a typed one does, so the file name stays itself.
std::string Win32Process::program_path() {
  const std::optional<std::wstring> path = own_program_path();
  return path ? cp932_from_wide_replacing(*path) : "Zubrik01.exe";
}

WindowOpening Win32Process::open_console_window(std::string_view title) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  const int show_state =
      (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
  return ConsoleWindow::open(title, show_state);
}

void Win32Process::install_fault_handler(const FaultWatch& watch, std::string_view title) {
  win32::install_fault_handler(watch, title, settings_);
}

void Win32Process::remove_fault_handler() { win32::remove_fault_handler(); }

void Win32Process::reset_floating_point() { win32::reset_floating_point(); }

LocalTime Win32Process::local_time() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

void Win32Process::message_box(std::string_view caption, std::string_view text, MessageIcon icon) {
  const UINT style = MB_OK | (icon == MessageIcon::error ? MB_ICONERROR : MB_ICONEXCLAMATION);
  MessageBoxW(console_window_handle(), wide_from_cp932_shown(text).c_str(),
              wide_from_cp932_shown(caption).c_str(), style);
}

}  // namespace zubrik::host::win32
