/*
 * Moves exact byte counts through a pipe and builds length-prefixed frames on top of that. The
 * readers take the stream strictly in order, so after a failed read the place within a frame is
 * lost and reading cannot go on from there.
 */
#include "host/win32/job_pipes.h"

namespace zubrik::host::win32 {
namespace {

// Far more than any batch's arguments take; a longer stream is none of ours.
constexpr std::uint32_t kLongestArguments = 64u * 1024 * 1024;

}  // namespace

bool read_whole(HANDLE pipe, char* bytes, std::size_t size) {
  while (size > 0) {
    DWORD got = 0;
    // A pipe may hand over fewer bytes than asked, so the loop goes on behind the last piece; 0
    // bytes counts as the end, or the loop might never finish.
    if (!ReadFile(pipe, bytes, static_cast<DWORD>(size), &got, nullptr) || got == 0) return false;
    bytes += got;
    size -= got;
  }
  return true;
}

bool write_whole(HANDLE pipe, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

std::string length_frame(std::uint32_t length) {
  std::string frame;
  // Lowest byte first: 0x0102 becomes 02 01 00 00.
  for (int i = 0; i < 4; ++i) frame += static_cast<char>((length >> (8 * i)) & 0xFF);
  return frame;
}

std::optional<std::uint32_t> read_length(HANDLE pipe) {
  unsigned char bytes[4];
  if (!read_whole(pipe, reinterpret_cast<char*>(bytes), sizeof bytes)) return std::nullopt;
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::string arguments_frame(const std::vector<std::string>& arguments) {
  // {"ab", ""} becomes 14 bytes: count 2, length 2, "ab", length 0.
  std::string frame = length_frame(static_cast<std::uint32_t>(arguments.size()));
  for (const std::string& argument : arguments)
    frame += length_frame(static_cast<std::uint32_t>(argument.size())) + argument;
  return frame;
}

std::optional<std::vector<std::string>> read_arguments(HANDLE pipe) {
  const std::optional<std::uint32_t> count = read_length(pipe);
  if (!count) return std::nullopt;
  std::vector<std::string> arguments;
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const std::optional<std::uint32_t> length = read_length(pipe);
    // Checked before the string is allocated, and summed in 64 bits so that large lengths cannot
    // wrap round to a small total.
    if (!length || (total += *length) > kLongestArguments) return std::nullopt;
    std::string argument(*length, '\0');
    if (!read_whole(pipe, argument.data(), argument.size())) return std::nullopt;
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace zubrik::host::win32
