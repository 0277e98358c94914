#include "host/posix/errno_codes.h"

#include <array>
#include <cerrno>

namespace zubrik::host::posix {
namespace {

// Windows system error codes.
enum WindowsCode : std::uint32_t {
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kNotEnoughMemory = 8,
  kInvalidDrive = 15,
  kNotSameDevice = 17,
  kWriteProtect = 19,
  kBadUnit = 20,
  kNotReady = 21,
  kWriteFault = 29,
  kReadFault = 30,
  kSharingViolation = 32,
  kLockViolation = 33,
  kNotSupported = 50,
  kFileExists = 80,
  kInvalidParameter = 87,
  kBufferOverflow = 111,  // file name too long for the buffer
  kDiskFull = 112,
  kInvalidName = 123,
  kCantResolveFilename = 1921,  // not in the translation table: error 27
};

struct ErrnoRow {
  int errno_value;
  std::uint32_t code;
};

constexpr std::array<ErrnoRow, 27> kErrnoRows{{
    {ENOENT, kFileNotFound},
    {ENOTDIR, kPathNotFound},
    {EMFILE, kTooManyOpenFiles},
    {ENFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},
    {EISDIR, kAccessDenied},  // Windows refuses to open a folder as a file this way
    {ENOMEM, kNotEnoughMemory},
    {ENODEV, kInvalidDrive},
    {EXDEV, kNotSameDevice},
    {EROFS, kWriteProtect},
    {ENXIO, kBadUnit},
    {EBUSY, kSharingViolation},
    {ETXTBSY, kSharingViolation},
    {EAGAIN, kLockViolation},
    {ENOTSUP, kNotSupported},
    {EEXIST, kFileExists},
    {EINVAL, kInvalidParameter},
    {EBADF, kInvalidParameter},
    {ENAMETOOLONG, kBufferOverflow},
    {ENOSPC, kDiskFull},
    {EDQUOT, kDiskFull},
    {EFBIG, kDiskFull},
    {EILSEQ, kInvalidName},  // a name with no form in the host's character set
    {ELOOP, kCantResolveFilename},
    {ENOSYS, kInvalidFunction},
    {ENOMEDIUM, kNotReady},
}};

}  // namespace

SystemError system_error_from_errno(int errno_value, FileRequest request) {
  if (errno_value == EIO) {
    return {request == FileRequest::write ? kWriteFault : kReadFault, errno_value};
  }
  for (const ErrnoRow& row : kErrnoRows) {
    if (row.errno_value == errno_value) return {row.code, errno_value};
  }
  // Anything else keeps its errno and falls to error 27 through an unlisted code.
  return {kCantResolveFilename, errno_value};
}

}  // namespace zubrik::host::posix
