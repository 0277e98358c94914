// The message library: installed apart from the program, loaded on demand from a full
// path, asked for the text of an error number, unloaded again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zubrik::host {

class HostMessageLibrary {
 public:
  virtual ~HostMessageLibrary() = default;

  // The library's file name in its folder, and the separator between the two.
  virtual std::string_view file_name() const = 0;
  virtual char path_separator() const = 0;

  // Whether a folder value names a folder from the root (a relative folder is never
  // used: code is not loaded from wherever the program happens to run).
  virtual bool is_absolute(std::string_view folder) const = 0;

  // Loads the library at `path` (CP932), asks it for the text of `error_number` into a
  // buffer of `buffer_size` bytes and unloads it. Nothing when the library or its lookup
  // function is missing or it has no text for the number.
  virtual std::optional<std::string> text(std::string_view path, std::uint16_t error_number,
                                          std::size_t buffer_size) = 0;
};

}  // namespace zubrik::host
