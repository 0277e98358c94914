#include "host/posix/message_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <vector>

namespace zubrik::host::posix {
namespace {

// int zubrik01_message_text(int error_number, char* buffer, int buffer_size): the text's
// length in bytes, 0 when there is none.
using LookupFunction = int (*)(int, char*, int);
constexpr const char* kLookupName = "zubrik01_message_text";

// Looked at without waiting before dlopen(3) opens it, which would wait for a writer if
// the name were a FIFO; only a regular file can be a library.
bool is_regular_file(const std::string& file) {
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return false;
  struct stat status {};
  const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  ::close(descriptor);
  return regular;
}

}  // namespace

std::optional<std::string> PosixMessageLibrary::text(std::string_view path,
                                                     std::uint16_t error_number,
                                                     std::size_t buffer_size) {
  const std::optional<std::string> file = to_utf8_.convert(path);
  if (!file || file->empty() || file->front() != '/') return std::nullopt;
  if (!is_regular_file(*file)) return std::nullopt;
  void* library = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  std::string text;
  if (const auto lookup = reinterpret_cast<LookupFunction>(dlsym(library, kLookupName))) {
    std::vector<char> buffer(buffer_size, '\0');
    if (lookup(error_number, buffer.data(), static_cast<int>(buffer.size())) > 0) {
      buffer.back() = '\0';
      text.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
    }
  }
  dlclose(library);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace zubrik::host::posix
