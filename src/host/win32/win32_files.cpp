#include "host/win32/win32_files.h"

#include <windows.h>

#include <optional>
#include <string>

#include "host/win32/code_page.h"
#include "host/win32/device_names.h"

namespace zubrik::host::win32 {
namespace {

// The longest full name a channel may open, in CP932 bytes.
constexpr std::size_t kLongestFullName = 259;

SystemError system_error(DWORD code) {
  return {static_cast<std::uint32_t>(code), static_cast<std::int32_t>(code)};
}

SystemError last_error() { return system_error(GetLastError()); }

HANDLE handle_of(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// The name against the current directory (and a drive letter's own current directory).
std::optional<std::wstring> full_name(const std::wstring& name) {
  const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return std::nullopt;
  full.resize(length);
  return full;
}

struct Sharing {
  DWORD access;
  DWORD share;
  DWORD disposition;
};

// Input: others may go on reading and writing. Output: created new, never over an
// existing file; others may only read it.
constexpr Sharing kInput{GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING};
constexpr Sharing kOutput{GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW};

// Where the system's full name of a device begins ("\\.\NUL").
constexpr std::wstring_view kDeviceSpace = L"\\\\.\\";

HostResult<FileHandle> open_name(std::string_view name, const Sharing& mode) {
  const std::optional<std::wstring> wide = wide_from_cp932(name);
  if (!wide) return HostResult<FileHandle>::refused(system_error(ERROR_INVALID_NAME));
  const std::optional<std::wstring> full = full_name(*wide);
  if (!full) return HostResult<FileHandle>::refused(last_error());
  // A device is no file for a channel: refused as an invalid name, whether by the names
  // Windows reserves or by whatever else the system itself takes for a device.
  if (is_device_name(*wide) || full->starts_with(kDeviceSpace)) {
    return HostResult<FileHandle>::refused(system_error(ERROR_INVALID_NAME));
  }
  const std::optional<std::string> full_bytes = cp932_from_wide(*full);
  if (!full_bytes || full_bytes->size() > kLongestFullName) {
    return HostResult<FileHandle>::refused(system_error(ERROR_BUFFER_OVERFLOW));
  }
  const HANDLE file = CreateFileW(full->c_str(), mode.access, mode.share, nullptr, mode.disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HostResult<FileHandle>::refused(last_error());
  return {reinterpret_cast<FileHandle>(file)};
}

}  // namespace

HostResult<FileHandle> Win32Files::open_for_reading(std::string_view name) {
  return open_name(name, kInput);
}

HostResult<FileHandle> Win32Files::create_new(std::string_view name) {
  return open_name(name, kOutput);
}

HostResult<std::uint64_t> Win32Files::length(FileHandle file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_of(file), &size))
    return HostResult<std::uint64_t>::refused(last_error());
  return {static_cast<std::uint64_t>(size.QuadPart)};
}

HostResult<std::size_t> Win32Files::read_at(FileHandle file, std::uint64_t offset, char* buffer,
                                            std::size_t size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(handle_of(file), buffer, static_cast<DWORD>(size), &got, &at)) {
    // Reading at or past the end is the file having no more to give, not a refusal.
    if (GetLastError() == ERROR_HANDLE_EOF) return {0};
    return HostResult<std::size_t>::refused(last_error());
  }
  return {static_cast<std::size_t>(got)};
}

HostResult<bool> Win32Files::write(FileHandle file, std::string_view bytes) {
  // One WriteFile; a short write (a disk filling up meanwhile) is continued, and the
  // refusal that follows is reported.
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle_of(file), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr)) {
      return HostResult<bool>::refused(last_error());
    }
    if (written == 0) return HostResult<bool>::refused(system_error(ERROR_DISK_FULL));
    bytes.remove_prefix(written);
  }
  return {true};
}

HostResult<std::size_t> Win32Files::append_part(FileHandle file, std::string_view bytes) {
  // WriteFile until all is taken; what a refusal leaves in the file is counted.
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(handle_of(file), bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                   &written, nullptr)) {
      return {done + written, false, last_error()};
    }
    if (written == 0) return {done, false, system_error(ERROR_DISK_FULL)};
    done += written;
  }
  return {done};
}

HostResult<bool> Win32Files::cut_back(FileHandle file, std::uint64_t length) {
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(length);
  if (!SetFilePointerEx(handle_of(file), end, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(handle_of(file))) {
    return HostResult<bool>::refused(last_error());
  }
  return {true};
}

void Win32Files::close(FileHandle file) { CloseHandle(handle_of(file)); }

}  // namespace zubrik::host::win32
