// The message library on POSIX: a shared library loaded with dlopen(3) from a full path.
#pragma once

#include "host/host_message_library.h"
#include "host/posix/code_page.h"

namespace zubrik::host::posix {

class PosixMessageLibrary final : public HostMessageLibrary {
 public:
  PosixMessageLibrary() : to_utf8_("UTF-8", "CP932") {}

  std::string_view file_name() const override { return "libzubrik01msg.so"; }
  char path_separator() const override { return '/'; }
  bool is_absolute(std::string_view folder) const override {
    return !folder.empty() && folder.front() == '/';
  }
  std::optional<std::string> text(std::string_view path, std::uint16_t error_number,
                                  std::size_t buffer_size) override;

 private:
  CodePageConverter to_utf8_;
};

}  // namespace zubrik::host::posix
