// POSIX errno values mapped onto the Windows system error codes of the same meaning, in
// which the error translation table is written. The errno itself is kept alongside.
#pragma once

#include "host/host_files.h"

namespace zubrik::host::posix {

enum class FileRequest { open, read, write };

SystemError system_error_from_errno(int errno_value, FileRequest request);

}  // namespace zubrik::host::posix
