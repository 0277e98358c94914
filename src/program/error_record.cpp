/*
 * Turns an error, its position and a time into the ordered list of named values that describes it.
 * Nothing is stored here: the caller hands the list to a settings store.
 */
#include "program/error_record.h"

#include <cstdio>

#include "core/program_texts.h"
#include "core/record_names.h"

namespace zubrik::program {

namespace names = core::record_names;
namespace texts = core::texts;
using host::SettingValue;

std::string time_text(const host::LocalTime& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d:%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return text;
}

std::vector<host::NamedValue> error_record(const core::RunPosition& position,
                                           const core::RunError& error,
                                           const host::LocalTime& time) {
  // The low sixteen bits hold two numbers: 0x0205 is recorded as 2 under kFunction and 5 under
  // kInfo. Being unsigned, the value shifts down to 0 to 255.
  const auto detail = static_cast<std::uint16_t>(error.detail);
  std::vector<host::NamedValue> record;
  // The test is for presence, so a system code of 0 is recorded too. The cast keeps the bits of a
  // negative code: -1 becomes 0xFFFFFFFF.
  if (error.system_code) {
    record.push_back({std::string(names::kApiError),
                      SettingValue::of_number(static_cast<std::uint32_t>(*error.system_code))});
  }
  record.push_back({std::string(names::kModule), SettingValue::of_text(position.module_name)});
  record.push_back({std::string(names::kLine), SettingValue::of_number(position.step)});
  record.push_back({std::string(names::kCode), SettingValue::of_number(error.number)});
  record.push_back({std::string(names::kFunction), SettingValue::of_number(detail >> 8)});
  record.push_back({std::string(names::kInfo), SettingValue::of_number(detail & 0xFFu)});
  record.push_back({std::string(names::kTime), SettingValue::of_text(time_text(time))});
  record.push_back({std::string(names::kMode), SettingValue::of_text(texts::kStandaloneMode)});
  record.push_back({std::string(names::kRuntime), SettingValue::of_text(texts::kVersionText)});
  return record;
}

}  // namespace zubrik::program
