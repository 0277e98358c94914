// The message text of an error number, from the separately installed message library
// whose folder the machine-wide settings store names (else the per-user one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/host_message_library.h"
#include "host/host_settings.h"

namespace zubrik::program {

inline constexpr std::size_t kMessageBufferSize = 260;  // 259 bytes of text and a zero

// Nothing when the folder value is missing or no text, is not absolute, would pass 260
// bytes with the library's file name, or the library gives no text.
std::optional<std::string> message_text(host::HostSettings& settings,
                                        host::HostMessageLibrary& library,
                                        std::uint16_t error_number);

}  // namespace zubrik::program
