// The rules a channel name must pass before the file system sees it: device names,
// the drive rule and wildcards. Names are bytes; no double-byte character is looked at
// as a unit (a trail byte can never be a colon, "?" or "*").
#pragma once

#include <string>
#include <string_view>

namespace zubrik::textio {

// "KYBD:", "SCRN:", "LPT0:" to "LPT3:", "COM0:" to "COM4:", in any letter case, as the
// whole name.
bool is_device_name(std::string_view name);

// Checks the text before the first colon and gives the name with a drive number
// replaced by its drive letter ("2:x" becomes "C:x"). Raises 5 when that text is no
// drive designation or the drive number is above 25.
std::string apply_drive_rule(std::string_view name);

bool has_wildcard(std::string_view name);

}  // namespace zubrik::textio
