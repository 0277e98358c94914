/*
 * Finds the message library's folder in the settings, builds the library's full path in CP932
 * bytes and asks it for one error's text, returning nothing at the first step that fails.
 */
#include "program/message_text.h"

#include "core/cp932.h"
#include "core/record_names.h"

namespace zubrik::program {

namespace names = core::record_names;

std::optional<std::string> message_text(host::HostSettings& settings,
                                        host::HostMessageLibrary& library,
                                        std::uint16_t error_number) {
  std::optional<host::SettingValue> folder =
      settings.machine_value(names::kMessageLibraryKey, names::kMessageLibraryFolder);
  // Only a missing machine-wide value leads here; one of the wrong type stays and ends the lookup
  // below.
  if (!folder)
    folder = settings.user_value(names::kMessageLibraryKey, names::kMessageLibraryFolder);
  if (!folder || folder->type != host::SettingValue::Type::text) return std::nullopt;
  if (!library.is_absolute(folder->text)) return std::nullopt;

  std::string path = folder->text;
  // CP932: a folder ending in "表" (0x95 0x5C) does not end in a backslash.
  if (!core::ends_with_single_byte(path, library.path_separator())) {
    path += library.path_separator();
  }
  path += library.file_name();
  // The limit counts the separator and file name too: 260 bytes pass, 261 give nothing.
  if (path.size() > kMessageBufferSize) return std::nullopt;
  return library.text(path, error_number, kMessageBufferSize);
}

}  // namespace zubrik::program
