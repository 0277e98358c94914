/*
 * Reports a fault that nothing else handled: on_fault shows a message, writes a record to the
 * registry and passes the fault on. What it needs is kept in one static object, because Windows
 * gives the filter nothing but the exception itself.
 */
#include "host/win32/fault_handler.h"

#include <windows.h>

#include <string>
#include <vector>

#include "core/program_texts.h"
#include "core/record_names.h"
#include "host/win32/code_page.h"
#include "host/win32/console_window.h"

namespace zubrik::host::win32 {
namespace {

namespace names = core::record_names;
namespace texts = core::texts;

// The watch holds pointers that are read when the fault happens, so they give the module and step
// of that moment; what they and settings point to must outlive the installation. entered is never
// cleared, so the handler reports once per process.
struct Installed {
  FaultWatch watch;
  std::string title;
  RegistrySettings* settings = nullptr;
  LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
  bool active = false;
  volatile LONG entered = 0;
};
Installed installed;

std::wstring caption() {
  if (const HWND window = console_window_handle()) {
    wchar_t title[256];
    if (GetWindowTextW(window, title, 256) > 0) return title;
  }
  return wide_from_cp932_shown(installed.title);
}

LONG WINAPI on_fault(EXCEPTION_POINTERS* fault) {
  // A fault inside the handler itself goes straight to the system.
  if (InterlockedExchange(&installed.entered, 1) != 0) return EXCEPTION_CONTINUE_SEARCH;

  const std::string_view* module = installed.watch.module_name;
  // Before a module is named, the box and the record both use the substitute name.
  const bool module_known = module != nullptr && !module->empty();
  const std::string module_name(module_known ? *module : texts::kUnknownModule);
  const unsigned step = installed.watch.step != nullptr ? *installed.watch.step : 0;

  // "続行不可能なエラーが発生しました %s [%u行]\r\n"
  const std::string text = std::string(texts::kFaultTextStart) + module_name + " [" +
                           std::to_string(step) + std::string(texts::kLineMark) + "]\r\n";
  // The box has no owner window, so it does not depend on the console window.
  MessageBoxW(nullptr, wide_from_cp932_shown(text).c_str(), caption().c_str(),
              MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);

  const EXCEPTION_RECORD& record = *fault->ExceptionRecord;
  // The registry value is a 32-bit number, so only the low half of a 64-bit address is kept.
  const auto address =
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress));
  installed.settings->write_user_values(
      names::kRunTimeErrorKey,
      {
          {std::string(names::kFaultModule), SettingValue::of_text(module_name)},
          {std::string(names::kFaultLine), SettingValue::of_number(step)},
          {std::string(names::kFaultMode), SettingValue::of_text(texts::kStandaloneMode)},
          {std::string(names::kFaultRuntime), SettingValue::of_text(texts::kVersionText)},
          {std::string(names::kFaultAddress), SettingValue::of_number(address)},
          {std::string(names::kFaultCode), SettingValue::of_number(record.ExceptionCode)},
      });
  return EXCEPTION_CONTINUE_SEARCH;  // the system's default handling ends the program
}

}  // namespace

void install_fault_handler(const FaultWatch& watch, std::string_view title,
                           RegistrySettings& settings) {
  // The data is filled in before the filter is set, as a fault may call on_fault from then on.
  installed.watch = watch;
  installed.title = std::string(title);
  installed.settings = &settings;
  installed.previous = SetUnhandledExceptionFilter(on_fault);
  installed.active = true;
}

void remove_fault_handler() {
  // A call without an installation must not replace the current filter with a null one.
  if (!installed.active) return;
  SetUnhandledExceptionFilter(installed.previous);
  installed.active = false;
}

}  // namespace zubrik::host::win32
