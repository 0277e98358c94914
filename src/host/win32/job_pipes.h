// What passes between a batch and its workers on Windows, over two anonymous pipes that
// are the worker's standard input (from the batch) and standard output (to it): first
// the batch's arguments, then its tasks, each a 4-byte length (little-endian) and its
// bytes, where the length kStopFrame tells the worker to stop; the end of the stream
// ends its tasks. What the work sends the other way is framed by the batch's own
// messages.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zubrik::host::win32 {

inline constexpr std::uint32_t kStopFrame = 0xFFFFFFFFu;

// The first argument of a worker's process, never shown in --help; the batch's process
// id follows it.
inline constexpr std::wstring_view kWorkerMark = L"--zubrik-batch-worker";

// Reads exactly `size` bytes; false at the end of the stream (or a refused read) before.
bool read_whole(HANDLE pipe, char* bytes, std::size_t size);

// Writes all of `bytes`; false when the other end has gone.
bool write_whole(HANDLE pipe, std::string_view bytes);

std::string length_frame(std::uint32_t length);
std::optional<std::uint32_t> read_length(HANDLE pipe);

// The arguments: their count, then each as a length and its bytes.
std::string arguments_frame(const std::vector<std::string>& arguments);
std::optional<std::vector<std::string>> read_arguments(HANDLE pipe);

}  // namespace zubrik::host::win32
