// The names under which reports keep their records in the per-user settings store: the
// error record of a run-time error report and the fault record of the last-resort fault
// handler, both under one key; and where the message library's folder is named.
#pragma once

#include <string_view>

namespace zubrik::core::record_names {

inline constexpr std::string_view kRunTimeErrorKey = "RunTimeError";

// The error record.
inline constexpr std::string_view kModule = "MODL";      // text: the module name
inline constexpr std::string_view kLine = "LINE";        // number: the step number
inline constexpr std::string_view kCode = "CODE";        // number: the error number
inline constexpr std::string_view kFunction = "FUNC";    // number: the detail's high byte
inline constexpr std::string_view kInfo = "INFO";        // number: the detail's low byte
inline constexpr std::string_view kTime = "TIME";        // text: "2002/07/05 09:03:07"
inline constexpr std::string_view kMode = "MODE";        // text: "独立型"
inline constexpr std::string_view kRuntime = "RTL";      // text: the program's version text
inline constexpr std::string_view kApiError = "APIERR";  // number: a refusal's system code

// The fault record.
inline constexpr std::string_view kFaultModule = "XMODL";
inline constexpr std::string_view kFaultLine = "XLINE";
inline constexpr std::string_view kFaultMode = "XMODE";
inline constexpr std::string_view kFaultRuntime = "XRTL";
inline constexpr std::string_view kFaultAddress = "XADDR";
inline constexpr std::string_view kFaultCode = "XCODE";

// The message library's folder, in the machine-wide store and else the per-user one.
inline constexpr std::string_view kMessageLibraryKey = "MessageLibrary";
inline constexpr std::string_view kMessageLibraryFolder = "Folder";

}  // namespace zubrik::core::record_names
